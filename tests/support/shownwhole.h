#pragma once
#include <QList>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

// What a person sees of a window at its size: each of `controls` shown and whole inside its parent
// (nothing cut off at an edge), and no two of them on top of each other. Failures name the control by
// its place in the list and its class.
inline void ExpectShownWholeAndApart(const QList<QWidget*>& controls)
{
    const auto name = [&](int i) { return std::to_string(i) + " " + controls[i]->metaObject()->className(); };
    const auto onWindow = [](const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget* c = controls[i];
        EXPECT_TRUE(c->isVisible()) << name(i);
        EXPECT_FALSE(c->geometry().isEmpty()) << name(i);
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << name(i);
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (!a->isVisible() || !b->isVisible() || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            EXPECT_FALSE(onWindow(a).intersects(onWindow(b))) << name(i) << " over " << name(j);
        }
}
