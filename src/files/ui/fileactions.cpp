/*
 * Runs the file menu's configuration and workbook transfers and the goods tab's file buttons. Each
 * action asks for a file name, returns quietly when it is empty, runs the file operation, and then
 * either shows an error or updates the grids. Most operations run under a wait window that is
 * hidden again before any message appears. The goods handlers are connected to the frame's buttons
 * and menu actions when TGoodsFileActions is constructed.
 */
#include "files/ui/fileactions.h"

#include "app/ui/filedialogs.h"
#include "app/ui/messages.h"
#include "app/ui/uwait.h"
#include "files/configfile.h"
#include "files/configgrids.h"
#include "files/exchange1c.h"
#include "files/filetexts.h"
#include "files/goodsdb.h"
#include "files/goodsgrid.h"
#include "files/workbook.h"
#include "files/xlstool.h"
#include "app/session.h"
#include "tables/ui/setvaroframe.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

using namespace filetexts;

namespace {

// The wait window stays on screen, repainting, for the pause before a configuration transfer.
void PauseWithWaitWindow(int ms)
{
    // This is a local event loop for ms milliseconds. Painting and timers keep running while
    // keyboard and mouse input is held back.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Hides the wait window on every way out.
struct WaitGuard {
    // Ties the wait window to a scope, so it is hidden however that scope ends.
    explicit WaitGuard(const QString& text) { ShowWait(text); }
    ~WaitGuard() { HideWait(); }
};

}  // namespace

void SaveConfigInteractive(QWidget* parent, TConfig& config, const TKktRegister& reg)
{
    const QString name = ChooseFileName(parent, FileDialogMode::Save, kConfigFilter, kConfigSuffix);
    if (name.isEmpty())
        return;
    // Refreshes the snapshot from the grids first, so the file gets what is on screen now.
    GridsToConfig(reg, config);
    QString error;
    bool saved = false;
    {
        WaitGuard wait(kConfigSaveWait);
        PauseWithWaitWindow(kConfigPauseMs);
        // The block closes before any message box opens, so the wait window is already hidden when
        // an error shows.
        saved = SaveConfigFile(name, config, &error);
    }
    if (!saved)
        ShowMessage(parent, MsgKind::Error, error);
}

void LoadConfigInteractive(QWidget* parent, TConfig& config, TKktRegister& reg, const TShowParts& show)
{
    const QString name = ChooseFileName(parent, FileDialogMode::Open, kConfigFilter, kConfigSuffix);
    if (name.isEmpty())
        return;
    // Read into a copy: a file that fails half-way leaves the snapshot and the grids as they were.
    TConfig loaded = config;
    QString error;
    bool ok = false;
    {
        WaitGuard wait(kConfigLoadWait);
        PauseWithWaitWindow(kConfigPauseMs);
        ok = LoadConfigFile(name, loaded, &error);
    }
    if (!ok) {
        ShowMessage(parent, MsgKind::Error, error);
        return;
    }
    // Config and grids change only after a successful read. The grids then get the loaded values
    // and every part is shown again.
    config = loaded;
    ConfigToGrids(config, reg);
    show(TRegisterParts::All());
}

void SaveWorkbookInteractive(QWidget* parent, const KktSession& session, const TKktRegister& reg,
                             const RegistrationData* registration)
{
    const QString name = ChooseFileName(parent, FileDialogMode::Save, kWorkbookFilter, kWorkbookSuffix);
    if (name.isEmpty())
        return;
    QString error;
    {
        WaitGuard wait(kWorkbookSaveWait);
        // An empty string from SaveWorkbook means success. registration may be null, and it goes
        // to both calls as it is.
        error = SaveWorkbook(name, reg, TRegisterParts::All(), registration,
                             DescribeCopy(session.LinkArgs(), registration));
    }
    if (!error.isEmpty())
        ShowMessage(parent, MsgKind::Error, error);
    else
        session.Tell(QStringLiteral("Всё сохранено в книгу \"%1\".").arg(QDir::toNativeSeparators(name)));
}

void LoadWorkbookInteractive(QWidget* parent, const KktSession& session, TKktRegister& reg,
                             const TShowParts& show)
{
    const QString name = ChooseFileName(parent, FileDialogMode::Open, kWorkbookFilter, kWorkbookSuffix);
    if (name.isEmpty())
        return;
    TWorkbookLoad load;
    {
        WaitGuard wait(kWorkbookLoadWait);
        // LoadWorkbook writes into reg itself, and load.parts tells which tables it filled.
        load = LoadWorkbook(name, reg);
    }
    if (!load.ok()) {
        ShowMessage(parent, MsgKind::Error, load.error);
        return;
    }
    show(load.parts);
    QStringList sheets;
    // Lists the captions of the loaded tables in TableId order, for the report.
    for (int i = 0; i < kPartCount; ++i)
        if (load.parts.Has(TableId(i)))
            sheets << TableDef(TableId(i)).caption;
    session.Tell(QStringLiteral("Из книги \"%1\" загружено: %2.")
                     .arg(QDir::toNativeSeparators(name), sheets.join(QStringLiteral(", "))));
}

// The frame is the parent, so this object is destroyed with it and m_tables stays valid for the
// object's whole life.
TGoodsFileActions::TGoodsFileActions(TFrameSetVaro& tables) : QObject(&tables), m_tables(tables)
{
    connect(tables.btnSaveBase, &QPushButton::clicked, this, &TGoodsFileActions::Button1Click);
    connect(tables.btnLoadBase, &QPushButton::clicked, this, &TGoodsFileActions::Button2Click);
    connect(tables.actLoad1cdb, &QAction::triggered, this, &TGoodsFileActions::Load1cdbClick);
    connect(tables.actSave1cdb, &QAction::triggered, this, &TGoodsFileActions::Save1cdbClick);
    connect(tables.actLoadXls, &QAction::triggered, this, &TGoodsFileActions::LoadXlsClick);
}

void TGoodsFileActions::Button1Click()
{
    const QString name = ChooseFileName(&m_tables, FileDialogMode::Save, kGoodsDbSaveFilter, kGoodsDbSuffix);
    if (name.isEmpty())
        return;
    QString error;
    bool saved = false;
    {
        WaitGuard wait(kGoodsDbSaveWait);
        // Takes the goods grid's contents at the moment of the click.
        saved = SaveGoodsDbFile(name, GoodsFromGrid(m_tables.Grid(TableId::Goods)), &error);
    }
    if (!saved)
        ShowMessage(&m_tables, MsgKind::Error, error);
}

void TGoodsFileActions::Button2Click()
{
    const QString name = ChooseFileName(&m_tables, FileDialogMode::Open, kGoodsDbOpenFilter, kGoodsDbSuffix);
    if (name.isEmpty())
        return;
    TGoodsTable goods;
    QString error;
    bool loaded = false;
    {
        WaitGuard wait(kGoodsDbLoadWait);
        loaded = LoadGoodsDbFile(name, goods, &error);
    }
    if (!loaded) {
        ShowMessage(&m_tables, MsgKind::Error, error);
        return;
    }
    // The grid is filled only after the whole file has been read. RefreshGrid then redraws it.
    GoodsToGrid(goods, m_tables.Grid(TableId::Goods));
    m_tables.RefreshGrid(TableId::Goods);
}

void TGoodsFileActions::Load1cdbClick()
{
    const QString name = ChooseFileName(&m_tables, FileDialogMode::Open, k1cdbFilter, k1cdbSuffix);
    if (name.isEmpty())
        return;
    const T1cdbLoad load = Load1cdbFile(name);
    // With no import the file could not be read. A read but unaccepted file gives only a warning,
    // and the grid stays unchanged in both cases.
    if (!load.import) {
        ShowMessage(&m_tables, MsgKind::Error, load.error);
        return;
    }
    if (!load.import->accepted) {
        ShowMessage(&m_tables, MsgKind::Warning, k1cdbRejected);
        return;
    }
    GoodsToGrid(load.import->goods, m_tables.Grid(TableId::Goods));
    m_tables.RefreshGrid(TableId::Goods);
    ShowMessage(&m_tables, MsgKind::Information, Loaded1cdbText(load.import->count));
}

void TGoodsFileActions::Save1cdbClick()
{
    const QString name = ChooseFileName(&m_tables, FileDialogMode::Save, k1cdbFilter, k1cdbSuffix);
    if (name.isEmpty())
        return;
    // Unlike the other transfers, this runs without a wait window.
    const T1cdbSave save = Save1cdbFile(name, GoodsFromGrid(m_tables.Grid(TableId::Goods)));
    if (save.ok)
        ShowMessage(&m_tables, MsgKind::Information, k1cdbSaved);
    else
        ShowMessage(&m_tables, MsgKind::Error, save.error);
}

void TGoodsFileActions::LoadXlsClick()
{
    const QString name = ChooseFileName(&m_tables, FileDialogMode::Open, kXlsFilter, kXlsSuffix);
    if (name.isEmpty())
        return;
    const TXlsImport import = XlsToGoods(name);
    if (import.status == 1)
        return;  // no reader knows this kind of file: nothing happens, as with a missing application
    // Any other failure leaves goods empty and carries the message to show.
    if (!import.goods) {
        ShowMessage(&m_tables, MsgKind::Error, import.error);
        return;
    }
    GoodsToGrid(*import.goods, m_tables.Grid(TableId::Goods));
    m_tables.RefreshGrid(TableId::Goods);
}
