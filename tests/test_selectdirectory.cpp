// The Extract To... folder dialog on the real X platform, driven by real keys and clicks: the
// highlighted folder is the choice however it was reached, and a No to the create question keeps
// the dialog and what was typed.

#include "platform/QtDialogs.h"
#include "platform/SelectDirectory.h"
#include "tests/support/Fixture.h"
#include "tests/support/VirtualDisplay.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int StepTimeoutMs = 15000;

// Steps run one after the other inside whatever modal loop runs: each waits (bounded) until it is
// ready, then acts. A step that never gets ready is named, and every dialog is then cancelled.
class TSteps {
public:
    struct TStep {
        std::string Name;
        std::function<bool()> Ready;
        std::function<void()> Act;
    };

    explicit TSteps(std::vector<TStep> steps) : FSteps(std::move(steps))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start();
        FDeadline.setRemainingTime(StepTimeoutMs);
    }
    bool Done() const { return FNext == FSteps.size(); }
    std::string Failed;

private:
    void Tick()
    {
        if (!Failed.empty()) {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
            return;
        }
        if (Done() || FActing)
            return;
        TStep& step = FSteps[FNext];
        if (step.Ready()) {
            FActing = true; // an action may run a nested loop
            step.Act();
            FActing = false;
            ++FNext;
            FDeadline.setRemainingTime(StepTimeoutMs);
        } else if (FDeadline.hasExpired()) {
            Failed = step.Name;
        }
    }

    std::vector<TStep> FSteps;
    size_t FNext = 0;
    bool FActing = false;
    QTimer FTimer;
    QDeadlineTimer FDeadline;
};

class SelectDirectoryOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.MakeDir("pick/a");
        fx.MakeDir("pick/b");
    }

    // The folder dialog while it is the active modal window (not the question above it).
    QDialog* Dialog() const
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return modal && modal->findChild<QTreeView*>() ? modal : nullptr;
    }
    QTreeView* Tree() const { return Dialog() ? Dialog()->findChild<QTreeView*>() : nullptr; }
    QLineEdit* Edit() const { return Dialog() ? Dialog()->findChild<QLineEdit*>() : nullptr; }
    QFileSystemModel* Model() const { return Tree() ? qobject_cast<QFileSystemModel*>(Tree()->model()) : nullptr; }
    QModelIndex IndexOf(const std::string& relative) const
    {
        return Model() ? Model()->index(QString::fromStdString(fx.Root + relative)) : QModelIndex();
    }
    // The dialog is up with the focus in its path field; its folder model is asked for the
    // folders of "pick", which it reads in the background.
    bool DialogReady() const
    {
        if (!Dialog() || !Dialog()->isActiveWindow() || QApplication::focusWidget() != Edit())
            return false;
        const QModelIndex pick = IndexOf("pick");
        if (Model()->canFetchMore(pick))
            Model()->fetchMore(pick);
        return Model()->rowCount(pick) == 2;
    }
    // A click on a folder of the tree. Other tests add and remove folders in /tmp all the time, so
    // the rows move: the point is taken and the click delivered at one moment, and the focus goes
    // to the tree as with a click of the real pointer.
    static void Click(QTreeView& tree, const QModelIndex& index)
    {
        tree.setFocus(Qt::MouseFocusReason);
        const QPointF at = QPointF(tree.visualRect(index).center());
        const QPointF global = tree.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &release);
    }
    QString Path(const std::string& relative) const { return QString::fromStdString(fx.Root + relative); }

    GameFixture fx;
    QtDialogs dialogs;
};

} // namespace

TEST_F(SelectDirectoryOnX, ArrowKeysAfterTypingChooseTheHighlightedFolder)
{
    if (!RunThisTestOnX())
        return;
    TSteps steps({
        {"the dialog", [&] { return DialogReady(); }, [&] { ASSERT_TRUE(TypeText(*Dialog(), Path("pick/a"))); }},
        {"the typed folder", [&] { return Edit() && Edit()->text() == Path("pick/a"); },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Tab")); }},
        {"the tree's focus", [&] { return QApplication::focusWidget() == Tree(); },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Down")); }},
        {"the next folder", [&] { return Tree() && Tree()->currentIndex() == IndexOf("pick/b"); },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Return")); }},
    });
    std::string folder;
    const bool chosen = SelectDirectoryCreating(dialogs, folder);
    EXPECT_EQ(steps.Failed, "");
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder, fx.Root + "pick/b");
}

TEST_F(SelectDirectoryOnX, AClickThenAnArrowKeyChoosesTheFolderArrowedTo)
{
    if (!RunThisTestOnX())
        return;
    TSteps steps({
        {"the dialog", [&] { return DialogReady(); }, [&] { Tree()->scrollTo(IndexOf("pick/a")); }},
        {"the folder in view",
         [&] {
             // Folders that other tests add above it push it down: it is brought back in view.
             Tree()->scrollTo(IndexOf("pick/a"));
             return Tree()->viewport()->rect().contains(Tree()->visualRect(IndexOf("pick/a")).center());
         },
         [&] { Click(*Tree(), IndexOf("pick/a")); }},
        {"the clicked folder", [&] { return Tree()->currentIndex() == IndexOf("pick/a"); },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Down")); }},
        {"the next folder", [&] { return Tree()->currentIndex() == IndexOf("pick/b"); },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Return")); }},
    });
    std::string folder;
    const bool chosen = SelectDirectoryCreating(dialogs, folder);
    EXPECT_EQ(steps.Failed, "");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder, fx.Root + "pick/b");
}

TEST_F(SelectDirectoryOnX, NoToTheCreateQuestionKeepsTheDialogAndTheTypedPath)
{
    if (!RunThisTestOnX())
        return;
    const QString typed = Path("pick/new/deeper");
    QPointer<QDialog> first;
    bool sameDialog = false;
    QString keptText;
    const auto question = [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isActiveWindow() ? box : nullptr;
    };
    TSteps steps({
        {"the dialog", [&] { return DialogReady(); },
         [&] {
             first = Dialog();
             ASSERT_TRUE(TypeText(*Dialog(), typed));
         }},
        {"the typed path", [&] { return Edit() && Edit()->text() == typed; },
         [&] { ASSERT_TRUE(TypeKeys(*Dialog(), "Return")); }},
        {"the create question", [&] { return question() != nullptr; },
         [&] {
             EXPECT_EQ(question()->text().toStdString(), CreateDirectoryQuestion);
             ASSERT_TRUE(TypeKeys(*question(), "n")); // "&No"
         }},
        {"the dialog again", [&] { return Dialog() && Dialog()->isActiveWindow(); },
         [&] {
             sameDialog = Dialog() == first;
             keptText = Edit()->text();
             ASSERT_TRUE(TypeKeys(*Dialog(), "Return"));
         }},
        {"the question again", [&] { return question() != nullptr; },
         [&] { ASSERT_TRUE(TypeKeys(*question(), "y")); }}, // "&Yes"
    });
    std::string folder;
    const bool chosen = SelectDirectoryCreating(dialogs, folder);
    EXPECT_EQ(steps.Failed, "");
    EXPECT_TRUE(sameDialog);
    EXPECT_EQ(keptText, typed);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder, typed.toStdString());
    EXPECT_TRUE(fx.Exists("pick/new/deeper"));
}
