#include "results/FormResults.h"

#include "platform/ConsoleRunner.h"
#include "platform/DesignLook.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "results/Messages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QShowEvent>

namespace {
const std::string ExecutingPrefix = "Executing '";
const std::string ExecutingSuffix = "'...";
const std::string SaveLogFilter = "Log files (*.log)|*.log|All Files (*.*)|*.*";
const std::string SaveLogDefaultExt = "log";
const std::string SaveLogFailedText = "Could not write ";
// How long one wait for the end of the process lasts at most.
constexpr int PollIntervalMs = 100;
} // namespace

TFormResults::TFormResults(QWidget* owner, TApplication& application, IDialogs& dialogs)
    : QDialog(owner), FApplication(application), FDialogs(dialogs)
{
    setupUi(this);
    ApplyDesignLook(*this);
    GrowToTexts(*PanelBottom, QSize());
    PanelBottom->installEventFilter(this);
    auto guarded = [this](void (TFormResults::*handler)(QObject*), QObject* sender) {
        return [this, handler, sender] { FApplication.Guard([&] { (this->*handler)(sender); }); };
    };
    connect(MenuItemSaveLog, &QAction::triggered, this, guarded(&TFormResults::MenuItemSaveLogClick, MenuItemSaveLog));
    connect(MenuItemClearLog, &QAction::triggered, this,
            guarded(&TFormResults::MenuItemClearLogClick, MenuItemClearLog));
    connect(MemoResults, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuResults->popup(MemoResults->viewport()->mapToGlobal(pos)); });
    FApplication.Guard([this] { FormCreate(this); });
}

TFormResults::~TFormResults() = default;

void TFormResults::FormCreate(QObject* /*Sender*/)
{
    MemoResults->clear();
}

void TFormResults::SetLines(const QStringList& lines)
{
    MemoResults->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormResults::SetCommandLine(const std::string& CommandLine)
{
    FCommandLine = CommandLine;
    FRunPending = true;
}

int TFormResults::ShowModal()
{
    return exec();
}

// ---- Showing ---------------------------------------------------------------------------------

void TFormResults::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on its owner.
    if (parentWidget())
        CentreWindow(*this, parentWidget()->window()->frameGeometry());
    FApplication.Guard([this] { FormShow(this); });
}

void TFormResults::FormShow(QObject* /*Sender*/)
{
    // 1.
    ButtonClose->setFocus();
    // 2.
    if (!FRunPending)
        return;
    // 3. The look of command output: flat, the window's colour, scroll bars both ways (and so no
    // wrapping, as with an edit control that scrolls sideways).
    MemoResults->setFrameShape(QFrame::NoFrame);
    QPalette palette = MemoResults->palette();
    palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
    MemoResults->setPalette(palette);
    MemoResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 4.
    QCoreApplication::postEvent(this, new QEvent(CM_RUNCONSOLEAPP));
    // 5.
    ButtonClose->setEnabled(false);
    BeginRun();
}

bool TFormResults::event(QEvent* event)
{
    if (event->type() == CM_RUNCONSOLEAPP) {
        FApplication.Guard([&] { CMRunConsoleApp(*event); });
        return true;
    }
    return QDialog::event(event);
}

void TFormResults::CMRunConsoleApp(QEvent& Message)
{
    QDialog::event(&Message);
    RunConsoleApp();
}

// ---- The run ---------------------------------------------------------------------------------

void TFormResults::RunConsoleApp()
{
    // 1. Whatever way the run ends, Close is enabled again.
    ButtonClose->setEnabled(false);
    BeginRun();
    struct TRunGuard {
        TFormResults& Form;
        ~TRunGuard() { Form.EndRun(); }
    } const guard{*this};
    // 2.
    AppendLine(ExecutingPrefix + FCommandLine + ExecutingSuffix);
    AppendLine(std::string());
    // 3. to 5. A program that cannot be started ends the run silently.
    FProcess = std::make_unique<TConsoleProcess>();
    if (!FProcess->Start(FCommandLine)) {
        FProcess.reset();
        return;
    }
    // 6. An end of the program asked for meanwhile (a signal that ends it) ends the run too: the
    // process goes with its owner below.
    bool ended = false;
    while (!ended && !FApplication.Terminated()) {
        ended = FProcess->WaitForExit(PollIntervalMs);
        FApplication.ProcessMessages();
        TakeOverOutput();
    }
    // 8. Bytes held back at the last chunk's end are shown as they are.
    TakeOverOutput();
    const std::string rest = FProcess->TakeHeldBack();
    if (!rest.empty())
        AppendLine(rest);
    FProcess.reset();
}

void TFormResults::TakeOverOutput()
{
    // 7.
    FProcess->TakeOver([this](const std::string& chunk) { AppendLine(chunk); });
}

// While a run lasts no key changes the log: with Close disabled the focus goes into the memo,
// which can then be read, scrolled and copied from, not edited; Clear Log waits for the end too.
void TFormResults::BeginRun()
{
    FRunning = true;
    MemoResults->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MenuItemClearLog->setEnabled(false);
}

void TFormResults::EndRun()
{
    // 9.
    FProcess.reset();
    FRunning = false;
    MemoResults->setTextInteractionFlags(Qt::TextEditorInteraction);
    MenuItemClearLog->setEnabled(true);
    ButtonClose->setEnabled(true);
    ButtonClose->setFocus();
    if (FCloseHeld) {
        FCloseHeld = false;
        reject();
    }
}

void TFormResults::AppendLine(const std::string& bytes)
{
    MemoResults->appendPlainText(ToDisplay(bytes));
}

// ---- Closing ---------------------------------------------------------------------------------

void TFormResults::closeEvent(QCloseEvent* event)
{
    // A close through the title bar during a run takes effect once the run has ended.
    if (FRunning) {
        FCloseHeld = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormResults::keyPressEvent(QKeyEvent* event)
{
    // Esc is the cancel button's key: it does what a click on Close does, and nothing while
    // Close is disabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (ButtonClose->isEnabled())
            ButtonClose->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Layout and the popup menu ---------------------------------------------------------------

bool TFormResults::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelBottom && event->type() == QEvent::Resize)
        FApplication.Guard([this] { PanelBottomResize(PanelBottom); });
    return QDialog::eventFilter(watched, event);
}

void TFormResults::PanelBottomResize(QObject* /*Sender*/)
{
    // Integer division truncates toward zero: a panel 70 wide puts the button at -2.
    ButtonClose->move((PanelBottom->width() - ButtonClose->width()) / 2, ButtonClose->y());
}

void TFormResults::MenuItemSaveLogClick(QObject* /*Sender*/)
{
    std::string fileName;
    if (!FDialogs.PromptForSaveFileName(SaveLogFilter, SaveLogDefaultExt, fileName))
        return;
    // The memo's lines, each ended by a line break; written whole or not at all.
    const QString text = MemoResults->toPlainText();
    QByteArray bytes = text.toUtf8();
    if (!text.isEmpty())
        bytes.append('\n');
    QSaveFile file(QString::fromUtf8(fileName.data(), qsizetype(fileName.size())));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(SaveLogFailedText + fileName);
}

void TFormResults::MenuItemClearLogClick(QObject* /*Sender*/)
{
    MemoResults->clear();
}
