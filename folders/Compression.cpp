#include "folders/Compression.h"

#include "folders/ContentList.h"
#include "main/FormMain.h"
#include "platform/CommandLine.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <QTimer>

namespace {

const std::string CompressOperation = "open";
const std::string CompressWord = "compress ";
const std::string CompressedText = "Compressed ";
const std::string FilesDoneText = " file(s).";
const std::string FilePathPiece = "file path";
const QString CompressOneCaption = QStringLiteral("Compress File");
const QString CompressManyCaption = QStringLiteral("Compress File(s)");

// The system's message for a shell result, without trailing blanks, line ends and full stops.
std::string StartFailureText(int code)
{
    std::string text = SysErrorMessage(code);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

// Steps 1 to 3 of a click in the list.
void SetCompressFilesItem(QAction& Item, const QTreeWidget& List)
{
    // 1.
    Item.setEnabled(true);
    // 2.
    const qsizetype n = List.selectedItems().size();
    // 3.
    if (n == 0)
        Item.setEnabled(false);
    else if (n == 1)
        Item.setText(CompressOneCaption);
    else
        Item.setText(CompressManyCaption);
}

} // namespace

std::string CompressParameters(const std::string& FilePath)
{
    return CompressWord + QuoteCommandLinePiece(FilePath, FilePathPiece);
}

void TFormMain::miCompressFilesClick(QObject* /*Sender*/)
{
    // 1.
    const QList<QTreeWidgetItem*> selected = ListViewMaps->selectedItems();
    if (selected.isEmpty())
        return;
    // 2.
    int32_t Count = 0;
    // 3. From the topmost selected row to the lowest, in the list's current order.
    for (int i = 0; i < ListViewMaps->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListViewMaps->topLevelItem(i);
        if (!row->isSelected())
            continue;
        try {
            // 3.1 The listed file's path (the mod folder, the tab's folder as found on disk, the
            // name); one that would split the parameters is refused, not started.
            const std::string parameters = CompressParameters(TContentListItem::FilePathBytes(*row));
            const int result = Services().Shell->ShellExecute(CompressOperation, UccToolPath(), parameters,
                                                              GameSystemFolder());
            // 3.2
            if (result > 32)
                ++Count;
            else // 3.3
                Dialogs().MessageDlg(StartFailureText(result), TMsgDlgType::mtError, mbOK);
        } catch (const Exception& refusal) {
            Dialogs().MessageDlg(refusal.Message(), TMsgDlgType::mtError, mbOK);
        }
    }
    // 4.
    SetStatusText(CompressedText + std::to_string(Count) + FilesDoneText);
}

void TFormMain::ButtonCompressClick(QObject* Sender)
{
    miCompressFilesClick(Sender);
}

void TFormMain::ListViewMapsClick(QObject* /*Sender*/)
{
    // The click arrives before the list has handled its release, and a release may still change
    // the selection (a click on empty space, or on one of several selected rows), so the item is
    // set once the list is done with the event.
    QTimer::singleShot(
        0, this, [this] { Application().Guard([this] { SetCompressFilesItem(*miCompressFiles, *ListViewMaps); }); });
}
