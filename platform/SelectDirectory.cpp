#include "platform/SelectDirectory.h"

#include "platform/FileSys.h"
#include "platform/Text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString DialogTitle = QStringLiteral("Select Directory");
const QString PathLabel = QStringLiteral("&Directory name:");
const QString TreeName = QStringLiteral("Folders");

class TSelectDirectoryDialog final : public QDialog {
public:
    explicit TSelectDirectoryDialog(IDialogs::TAcceptFolder accept) : FAccept(std::move(accept))
    {
        setWindowTitle(DialogTitle);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(PathLabel, this);
        FEdit = new QLineEdit(this);
        label->setBuddy(FEdit);
        FModel = new QFileSystemModel(this);
        FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        FModel->setRootPath(QDir::rootPath());
        FTree = new QTreeView(this);
        FTree->setModel(FModel);
        for (int column = 1; column < FModel->columnCount(); ++column)
            FTree->hideColumn(column);
        FTree->setHeaderHidden(true);
        FTree->setAccessibleName(TreeName);
        // Nothing is preset; the user's home is in view.
        FTree->scrollTo(FModel->index(QDir::homePath()));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(label);
        layout->addWidget(FEdit);
        layout->addWidget(FTree, 1);
        layout->addWidget(buttons);
        resize(420, 360);

        // The path field follows the highlighted folder, however the highlight moved; a click on
        // the folder already highlighted takes it again after something else was typed.
        connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { ShowInField(current); });
        connect(FTree, &QTreeView::clicked, this, [this](const QModelIndex& index) { ShowInField(index); });
        // A typed path of an existing folder highlights that folder (the field keeps the text).
        connect(FEdit, &QLineEdit::textEdited, this, [this] { HighlightTyped(); });
    }

    const std::string& Folder() const { return FFolder; }

    // OK: the path in the field, once `accept` takes it; else the dialog stays as it is.
    void accept() override
    {
        const std::string folder = Typed();
        if (folder.empty())
            return;
        if (FAccept && !FAccept(folder))
            return;
        FFolder = folder;
        QDialog::accept();
    }

private:
    // The field's path as a full path: one typed without a leading delimiter lies below home.
    std::string Typed() const
    {
        const QString text = FEdit->text().trimmed();
        if (text.isEmpty())
            return {};
        return FromQt(QDir::cleanPath(QDir::home().absoluteFilePath(text)));
    }

    void ShowInField(const QModelIndex& index)
    {
        if (FFollowing || !index.isValid())
            return;
        const QString path = FModel->filePath(index);
        if (FEdit->text() != path)
            FEdit->setText(path);
    }

    void HighlightTyped()
    {
        const std::string folder = Typed();
        if (folder.empty() || !DirectoryExists(folder))
            return;
        const QModelIndex index = FModel->index(ToDisplay(folder));
        if (!index.isValid() || index == FTree->currentIndex())
            return;
        FFollowing = true;
        FTree->setCurrentIndex(index);
        FTree->scrollTo(index);
        FFollowing = false;
    }

    IDialogs::TAcceptFolder FAccept;
    QLineEdit* FEdit = nullptr;
    QTreeView* FTree = nullptr;
    QFileSystemModel* FModel = nullptr;
    std::string FFolder;
    bool FFollowing = false; // the tree follows the field: the field keeps its text
};

} // namespace

bool ShowSelectDirectoryDialog(std::string& folder, const IDialogs::TAcceptFolder& accept)
{
    TSelectDirectoryDialog dialog(accept);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.Folder();
    return true;
}

bool SelectDirectoryCreating(IDialogs& dialogs, std::string& folder)
{
    return dialogs.SelectDirectory(folder, [&dialogs](const std::string& chosen) {
        if (DirectoryExists(chosen))
            return true;
        // No keeps the dialog open with what was typed.
        if (dialogs.MessageDlg(CreateDirectoryQuestion, TMsgDlgType::mtConfirmation, mbYesNo) != TModalResult::mrYes)
            return false;
        // A folder that cannot be made is still given back: what is written there then fails
        // with its own message.
        CreateDirectories(chosen);
        return true;
    });
}
