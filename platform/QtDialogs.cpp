/*
 * Puts the program's messages and file questions to the user as modal Qt dialogs and turns Qt's
 * answers back into the program's own values. Text passes through ToDisplay on its way in, and
 * paths chosen in Qt's file dialogs through FromQt on their way out. The message boxes share one
 * subclass that centres them. A QApplication must exist before a dialog is shown, and each message
 * call blocks until its box is closed.
 */
#include "platform/QtDialogs.h"

#include "platform/DesignLook.h"
#include "platform/SelectDirectory.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace {

const char* CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    default: return "";
    }
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// A message box lays itself out as it is shown; only then is it centred on the screen.
class TCentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        // Spontaneous show events come from the window system, as when a minimised box is
        // restored; centring again would undo a move by the user.
        if (event->spontaneous())
            return;
        if (const QScreen* screen = this->screen())
            CentreWindow(*this, screen->availableGeometry());
    }
};

} // namespace

TModalResult QtDialogs::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TCentredMessageBox box(IconOf(type), QString::fromLatin1(CaptionOf(type)), ToDisplay(text));
    // Otherwise Qt guesses the format, and text that looks like markup would be rendered instead
    // of shown as written.
    box.setTextFormat(Qt::PlainText);
    struct Choice {
        unsigned bit;
        QMessageBox::StandardButton button;
        TModalResult result;
    };
    // One table serves both directions: it builds Qt's button set from the bits and later
    // translates the pressed button. With mbYes and mbNo set, Yes and No are shown, and pressing
    // No returns mrNo.
    const Choice choices[] = {
        {mbYes, QMessageBox::Yes, TModalResult::mrYes},
        {mbNo, QMessageBox::No, TModalResult::mrNo},
        {mbOK, QMessageBox::Ok, TModalResult::mrOk},
        {mbCancel, QMessageBox::Cancel, TModalResult::mrCancel},
        {mbNoToAll, QMessageBox::NoToAll, TModalResult::mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, TModalResult::mrYesToAll},
    };
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices)
        if (buttons & c.bit)
            set |= c.button;
    box.setStandardButtons(set);
    // The first of Yes, OK is the default; Esc answers Cancel, else No.
    if (buttons & mbYes)
        box.setDefaultButton(QMessageBox::Yes);
    else if (buttons & mbOK)
        box.setDefaultButton(QMessageBox::Ok);
    if (buttons & mbCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & mbNo)
        box.setEscapeButton(QMessageBox::No);
    const int answer = box.exec();
    for (const Choice& c : choices)
        if (answer == c.button)
            return c.result;
    // An answer found in no row counts as a refusal: Cancel if it was offered, otherwise No, even
    // when there was no No button.
    return (buttons & mbCancel) ? TModalResult::mrCancel : TModalResult::mrNo;
}

// The caption is the stored application title, unlike MessageDlg, which takes it from the message
// type.
void QtDialogs::ShowMessage(const std::string& text)
{
    TCentredMessageBox box(QMessageBox::NoIcon, ToDisplay(Title), ToDisplay(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::ShowErrorReport(const std::string& text)
{
    TCentredMessageBox box(QMessageBox::Critical, ToDisplay(Title), ToDisplay(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// `text` becomes the dialog's caption. Cancelling gives an empty path, and `folder` then keeps its
// old value.
bool QtDialogs::BrowseForFolder(const std::string& text, std::string& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToDisplay(text), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    folder = FromQt(chosen);
    return true;
}

bool QtDialogs::SelectDirectory(std::string& folder, const TAcceptFolder& accept)
{
    return ShowSelectDirectoryDialog(folder, accept);
}

// `fileName` is output only: its incoming value is not offered as a suggestion, and it stays
// unchanged on cancel.
bool QtDialogs::PromptForSaveFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName)
{
    // "Name (*.x)|*.x|..." pairs become Qt's ";;"-separated filters.
    QStringList filters;
    const QStringList parts = ToDisplay(filter).split(QLatin1Char('|'));
    // Only the first half of each pair is kept: "Text (*.txt)|*.txt" yields "Text (*.txt)", from
    // which Qt takes the pattern in parentheses. A last part without a partner is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Added by Qt when the typed name has no suffix.
    dialog.setDefaultSuffix(ToDisplay(defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = FromQt(dialog.selectedFiles().front());
    return true;
}
