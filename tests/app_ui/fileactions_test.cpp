/*
 * UI tests of the main window's file actions: configuration save and load, the folder each file
 * dialog opens in, a configuration that cannot be read, and the goods table's own files. The
 * fixture runs start-up once with no ports and the link dialog answered. It replaces every file
 * dialog with a handler that logs the request and returns fileName, an empty name standing for a
 * cancelled dialog. Each test then edits grids through the window's frames, triggers an action and
 * checks the grids, the dialog log and the messages shown.
 */
#include "appuitest.h"

#include "window/mainform.h"
#include "app/ui/filedialogs.h"
#include "app/ui/settform.h"
#include "files/filetexts.h"
#include "files/ui/fileactions.h"
#include "module/gsmgrid.h"
#include "module/ui/gsmsettingframe.h"
#include "tables/ui/setvaroframe.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <memory>

namespace {

// The main window after start-up, with its file dialogs answered by `fileName`.
class FileActionsTest : public AppUiTest {
protected:
    void SetUp() override
    {
        AppUiTest::SetUp();
        // Logs the dialog's mode, filter and suffix so tests can check what was asked, then
        // answers with whatever fileName holds at that moment.
        SetFileNameHandler([this](FileDialogMode mode, const QString& filter, const QString& suffix) {
            dialogs.push_back({mode, filter, suffix});
            return fileName;
        });
        // No ports, so start-up finds none; the link dialog it opens is answered by clicking
        // Button1.
        window.PortLister = [] { return QStringList(); };
        ModalAnswer<TFormSett> answer([](TFormSett& d) { d.Button1->click(); });
        window.RunStartup();
        messages.clear();  // the no-port warning of start-up
    }
    void TearDown() override
    {
        // The handler captures this, so it is removed before the fixture goes.
        SetFileNameHandler({});
        AppUiTest::TearDown();
    }
    TGridData& goods() { return window.SetVaroFrame->Grid(TableId::Goods); }
    QString path(const QString& name) const { return configDir.filePath(name); }

    struct Dialog {
        FileDialogMode mode;
        QString filter;
        QString suffix;
    };
    std::vector<Dialog> dialogs;
    QString fileName;
    TFormMain window;
};

}  // namespace

TEST_F(FileActionsTest, ConfigurationSavedAndLoadedBackRestoresEveryGrid)
{
    // Leading and trailing blanks check that the configuration keeps a cell's text exactly.
    window.SetVaroFrame->Grid(TableId::Operators).SetCell(1, 1, QStringLiteral(" Старший кассир "));
    goods().SetCell(1, 6000, QStringLiteral("Молоко"));
    goods().SetCell(6, 6000, QStringLiteral("7,000"));  // quantity: not part of the file
    window.GsmFrame->Grid().SetValue(1, QStringLiteral("10.0.0.1"));
    fileName = path(QStringLiteral("shop.conf"));
    window.N7Click();
    ASSERT_TRUE(QFile::exists(fileName));
    EXPECT_TRUE(messages.empty());
    // Saving asked exactly one dialog, in Save mode with the suffix "conf".
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].mode, FileDialogMode::Save);
    EXPECT_EQ(dialogs[0].suffix, QStringLiteral("conf"));

    // The cells are emptied so that only the load below can bring them back.
    window.SetVaroFrame->Grid(TableId::Operators).SetCell(1, 1, QString());
    goods().SetCell(1, 6000, QString());
    window.GsmFrame->Grid().SetValue(1, QString());
    window.N8Click();
    EXPECT_EQ(window.SetVaroFrame->Grid(TableId::Operators).Cell(1, 1), QStringLiteral(" Старший кассир "));
    EXPECT_EQ(goods().Cell(1, 6000), QStringLiteral("Молоко"));
    EXPECT_EQ(goods().Cell(6, 6000), QStringLiteral("7,000"));
    EXPECT_EQ(window.GsmFrame->Grid().Value(1), QStringLiteral("10.0.0.1"));

    // A cancelled dialog does nothing.
    fileName.clear();
    // fileName is empty here, so the handler answers as a cancelled dialog.
    window.N8Click();
    EXPECT_EQ(goods().Cell(1, 6000), QStringLiteral("Молоко"));
}

TEST_F(FileActionsTest, AFileDialogOpensInTheDocumentsAtFirstThenWhereThatKindWasLastChosen)
{
    SetFileNameHandler({});  // the real dialogs
    // The user's documents folder, as the system names it.
    const QString documents = path(QStringLiteral("Документы"));
    const QString shop = path(QStringLiteral("Магазин"));
    ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(shop));
    // An XDG user-dirs file names the documents folder for the real dialogs.
    QFile dirs(path(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    dirs.close();

    // Each dialog: where it opened; the first one saves into the shop's folder, the others cancel.
    QStringList opened;
    // Each call installs an answer for the next QFileDialog: it records the folder the dialog
    // opened in and saves a screenshot, then rejects when chosen is empty or selects chosen and
    // accepts.
    const auto answer = [&](const QString& chosen) {
        return std::make_unique<ModalAnswer<QFileDialog>>([&opened, chosen](QFileDialog& d) {
            opened << d.directory().absolutePath();
            SaveShot(d, QStringLiteral("file-dialog-%1").arg(opened.size()));
            if (chosen.isEmpty()) {
                d.reject();
                return;
            }
            d.selectFile(chosen);
            // accept is reached through QDialog, where it is public; the call still runs the file
            // dialog's own accept.
            static_cast<QDialog&>(d).accept();  // "Сохранить"
        });
    };
    auto save = answer(shop + QStringLiteral("/касса.conf"));
    window.N7Click();
    EXPECT_TRUE(QFile::exists(shop + QStringLiteral("/касса.conf")));
    auto load = answer(QString());
    window.N8Click();
    auto book = answer(QString());
    window.SaveBookClick();
    // The configuration save starts in the documents folder, the configuration load in the shop
    // folder just chosen, and the book dialog, a different kind of file, in the documents folder
    // again.
    EXPECT_EQ(opened.join('|').toStdString(), (QStringList{documents, shop, documents}).join('|').toStdString());
    // Kept in the program's own file, not in the link settings.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("kkt-config/FileFolders.ini"))));
    QFile settings(path(QStringLiteral("kkt-config/ProgSett.ini")));
    // The check passes if ProgSett.ini is missing or does not mention the shop folder.
    EXPECT_FALSE(settings.open(QIODevice::ReadOnly) && settings.readAll().contains("Магазин"));
}

TEST_F(FileActionsTest, AConfigurationThatCannotBeReadLeavesTheGridsAsTheyWere)
{
    goods().SetCell(1, 1, QStringLiteral("Хлеб"));
    fileName = configDir.path();  // a folder is no file
    // The load fails, so the cell keeps "Хлеб" and exactly one error is shown.
    window.N8Click();
    EXPECT_EQ(goods().Cell(1, 1), QStringLiteral("Хлеб"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, MsgKind::Error);
}

TEST_F(FileActionsTest, GoodsButtonsAndThe1CMenuMoveTheGoodsThroughTheirFiles)
{
    TFrameSetVaro& tables = *window.SetVaroFrame;
    goods().SetCell(1, 1, QStringLiteral("Хлеб"));
    goods().SetCell(4, 1, QStringLiteral("45,50"));

    // The goods base round trip also checks the filters of its save dialog and then its open
    // dialog, in that order.
    fileName = path(QStringLiteral("base.dbVaro"));
    tables.btnSaveBase->click();
    goods().SetCell(1, 1, QString());
    tables.btnLoadBase->click();
    EXPECT_EQ(goods().Cell(1, 1), QStringLiteral("Хлеб"));
    EXPECT_EQ(dialogs[0].filter, filetexts::kGoodsDbSaveFilter);
    EXPECT_EQ(dialogs[1].filter, filetexts::kGoodsDbOpenFilter);

    // The 1C exchange file reports each result in a message, and the last one shown is checked.
    fileName = path(QStringLiteral("to1c.1cdb"));
    tables.actSave1cdb->trigger();
    EXPECT_EQ(texts().last(), QStringLiteral("Файл успешно сохранен!"));
    goods().SetCell(1, 1, QString());
    tables.actLoad1cdb->trigger();
    EXPECT_EQ(texts().last(), QStringLiteral("Загружено 6000 позиций!"));
    EXPECT_EQ(goods().Cell(1, 1), QStringLiteral("Хлеб"));

    // A file that breaks the format is refused and the goods stay.
    QFile broken(path(QStringLiteral("broken.1cdb")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an exchange file\r\n");
    broken.close();
    fileName = broken.fileName();
    tables.actLoad1cdb->trigger();
    EXPECT_EQ(texts().last(), QStringLiteral("Структура файла не соответствует стандарту!"));
    EXPECT_EQ(goods().Cell(1, 1), QStringLiteral("Хлеб"));

    // A spreadsheet no reader knows: nothing happens and nothing is said.
    const size_t shown = messages.size();
    fileName = broken.fileName();
    tables.actLoadXls->trigger();
    EXPECT_EQ(messages.size(), shown);
    EXPECT_EQ(goods().Cell(1, 1), QStringLiteral("Хлеб"));
}
