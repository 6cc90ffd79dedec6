#include "about/Version.h"
#include "tests/support/Fixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/OpenedTargets.h"
#include "tests/support/PadFile.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

const std::string Web = std::string("http://") + GDQ_WEB_HOST;
const std::string PadAddress = Web + "/pad/fmquarnel.xml";
const std::string ProductPage = Web + "/products.php#pellwynquarnel";
const std::string Question = "An Update is available.  Do you want to download it now?";
const std::string NoUpdates = "No Updates are available";
const std::string ConnectHint = "\nMake sure you are connected to the Internet.";

// The built program as the program file beside the game's marker files: running version 2.1.0.67.
void InstallProgram(GameFixture& fx)
{
    fx.MakeDir("Game/System");
    std::filesystem::create_symlink(GDQ_PROGRAM_PATH, fx.Game + "System/GDQuarnel");
}

RedirectedHttpClient* RedirectHttp(TPlatformServices& services, const std::string& localAddress)
{
    auto client = std::make_unique<RedirectedHttpClient>(std::move(services.Http), localAddress);
    RedirectedHttpClient* observer = client.get();
    services.Http = std::move(client);
    return observer;
}

std::string RefusingAddress(int socket)
{
    return "http://127.0.0.1:" + std::to_string(LocalHttpServer::PortOf(socket));
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProgram(fx);
        TVersionNumber running;
        std::string buildKind;
        ReadFileVersion(fx.Game + "System/GDQuarnel", running, buildKind);
        ASSERT_EQ(std::vector<int32_t>({running.Major, running.Minor, running.Release}),
                  std::vector<int32_t>({2, 1, 0}));
    }

    // A window after a quiet start, its requests sent to `address`.
    void MakeForm(const std::string& address)
    {
        form = fx.QuietForm();
        shell = RecordShell(form->Services());
        http = RedirectHttp(form->Services(), address);
        fx.Dialogs->Shown.clear();
    }

    // A start with automatic checking on, its requests sent to `address`.
    void StartWithAutoCheck(const std::string& address, std::optional<TModalResult> answer = std::nullopt)
    {
        fx.MarkGrimmerdeep();
        fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n"
                         "\"FirstRun\"=dword:00000000\n\"AutoUpdateCheck\"=dword:00000001\n"
                         "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
        TPlatformServices services = fx.Services();
        shell = RecordShell(services);
        http = RedirectHttp(services, address);
        if (answer)
            fx.Dialogs->Answer(*answer);
        form = std::make_unique<TFormMain>(std::move(services));
    }

    // Runs the program's message loop, bounded; gives the milliseconds it ran.
    qint64 RunBounded()
    {
        QTimer::singleShot(10000, form.get(), [this] { form->Application().Terminate(); });
        QElapsedTimer running;
        running.start();
        RunMainLoop(*form);
        return running.elapsed();
    }

    std::vector<std::string> ErrorBoxes() const
    {
        std::vector<std::string> texts;
        for (const ShownDialog& d : fx.Dialogs->Shown)
            if (d.Kind == DialogKind::Message && d.Type == TMsgDlgType::mtError && d.Buttons == mbOK)
                texts.push_back(d.Text);
        return texts;
    }

    GameFixture fx;
    XdgOpenStandIn xdgOpen{fx};
    LocalHttpServer server;
    std::unique_ptr<TFormMain> form;
    RecordingShell* shell = nullptr;
    RedirectedHttpClient* http = nullptr;
};

} // namespace

// The rules of the cut and the comparison have their own table (test_updaterules); these rows
// go the whole way through the window, the HTTP client and a server.
TEST_F(UpdateCheck, TheAnnouncedVersionAgainstTheRunningVersion210)
{
    struct Case {
        const char* what;
        std::string body;
        bool available;
    };
    const std::vector<Case> cases = {
        {"the same version", VersionElement("2.1.0"), false},
        {"a newer release", VersionElement("2.1.1"), true},
        {"major equal, nothing more", VersionElement("2"), true},
        {"an empty body", "", false},
    };
    MakeForm(server.Address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reply(LocalHttpServer::Response("200 OK", c.body));
        fx.Dialogs->Shown.clear();
        if (c.available)
            fx.Dialogs->Answer(TModalResult::mrNo);

        form->miCheckForUpdate->trigger();

        ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
        const ShownDialog& shown = fx.Dialogs->Shown[0];
        if (c.available) {
            EXPECT_EQ(shown.Kind, DialogKind::Message);
            EXPECT_EQ(shown.Type, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(shown.Buttons, mbYesNo);
            EXPECT_EQ(shown.Text, Question);
        } else {
            EXPECT_EQ(shown.Kind, DialogKind::Notice);
            EXPECT_EQ(shown.Text, NoUpdates);
        }
        // A No leaves the timer off.
        EXPECT_FALSE(form->tmrUpdateCheck.isActive());
    }
    EXPECT_TRUE(fx.Dialogs->AllAnswersUsed());
    EXPECT_TRUE(shell->Targets.empty());
    EXPECT_EQ(http->Urls, std::vector<std::string>(cases.size(), PadAddress));
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /pad/fmquarnel.xml HTTP/1.1");
}

TEST_F(UpdateCheck, AFailedFetchShowsOneErrorBoxWithItsText)
{
    struct Case {
        const char* what;
        std::string reply;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"not found", LocalHttpServer::Response("404 Not Found", "<html>missing</html>"), "404 Not Found"},
        {"a redirect", LocalHttpServer::Response("302 Found", "", "Location: /pad/moved.xml\r\n"), "302 Found"},
        {"a reply over one mebibyte", LocalHttpServer::Response("200 OK", std::string(1024 * 1024 + 1, '9')),
         "Reply too large"},
    };
    MakeForm(server.Address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reply(c.reply);
        fx.Dialogs->Shown.clear();
        form->miCheckForUpdate->trigger();
        EXPECT_EQ(fx.Dialogs->Texts(),
                  std::vector<std::string>{"Error checking for update: " + c.failure + ConnectHint});
        EXPECT_EQ(ErrorBoxes().size(), 1u);
        EXPECT_FALSE(form->tmrUpdateCheck.isActive());
    }
    EXPECT_EQ(server.Requests().size(), cases.size()); // the redirect was not followed
}

TEST_F(UpdateCheck, ARefusedConnectionShowsTheClientsTextInTheErrorBox)
{
    const int refusing = LocalHttpServer::BoundSocket();
    MakeForm(RefusingAddress(refusing));
    form->miCheckForUpdate->trigger();
    const int port = LocalHttpServer::PortOf(refusing);
    ::close(refusing);

    const std::vector<std::string> boxes = ErrorBoxes();
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string start = "Error checking for update: Failed to connect to 127.0.0.1 port " + std::to_string(port);
    EXPECT_EQ(boxes[0].substr(0, start.size()), start) << boxes[0];
    EXPECT_TRUE(boxes[0].ends_with(ConnectHint)) << boxes[0];
}

TEST_F(UpdateCheck, TheLinkLabelChecksLikeTheMenuItem)
{
    MakeForm(server.Address());
    EXPECT_EQ(form->lblCheckForUpdates->text().toStdString(), "Check For Updates");
    EXPECT_EQ(form->lblCheckForUpdates->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form->lblCheckForUpdates->font().underline());
    EXPECT_EQ(form->lblCheckForUpdates->palette().color(QPalette::WindowText), QColor(Qt::blue));

    server.Reply(LocalHttpServer::Response("200 OK", VersionElement("2.1.0")));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(form->lblCheckForUpdates, &release);
    EXPECT_EQ(fx.Dialogs->Texts(), std::vector<std::string>{NoUpdates});
}

TEST_F(UpdateCheck, TheAutomaticCheckItemTurnsItsMarkOver)
{
    MakeForm(server.Address());
    const bool before = form->miAutoCheckUpdate->isChecked();
    form->miAutoCheckUpdate->trigger();
    EXPECT_EQ(form->miAutoCheckUpdate->isChecked(), !before);
    form->miAutoCheckUpdate->trigger();
    EXPECT_EQ(form->miAutoCheckUpdate->isChecked(), before);
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_TRUE(http->Urls.empty());
}

TEST_F(UpdateCheck, YesOpensTheProductPageOneSecondLaterAndEndsTheProgramWithSettingsSaved)
{
    MakeForm(server.Address());
    server.Reply(LocalHttpServer::Response("200 OK", VersionElement("2.1.1")));
    form->miAutoCheckUpdate->trigger(); // a setting to find saved
    ASSERT_TRUE(form->miAutoCheckUpdate->isChecked());
    fx.Dialogs->Answer(TModalResult::mrYes);

    form->miCheckForUpdate->trigger();
    EXPECT_TRUE(form->tmrUpdateCheck.isActive());
    EXPECT_TRUE(shell->Targets.empty());

    const qint64 ran = RunBounded();

    EXPECT_GE(ran, 990);  // one second after the Yes
    EXPECT_LT(ran, 9000); // ended by the tick, not by the bound
    EXPECT_TRUE(form->Application().Terminated());
    EXPECT_FALSE(form->tmrUpdateCheck.isActive());
    EXPECT_EQ(shell->Targets, std::vector<std::string>{ProductPage});
    EXPECT_EQ(xdgOpen.WaitForLines(1), std::vector<std::string>{ProductPage});
    EXPECT_NE(fx.ReadRegistry().find("\"AutoUpdateCheck\"=dword:00000001"), std::string::npos) << fx.ReadRegistry();
    EXPECT_EQ(fx.Dialogs->Texts(), std::vector<std::string>{Question});
}

TEST_F(UpdateCheck, AtStartUpNoUpdateShowsNothing)
{
    server.Reply(LocalHttpServer::Response("200 OK", VersionElement("2.1.0")));
    StartWithAutoCheck(server.Address());
    EXPECT_EQ(http->Urls, std::vector<std::string>{PadAddress});
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_FALSE(form->tmrUpdateCheck.isActive());
}

TEST_F(UpdateCheck, AtStartUpAFailedCheckShowsItsErrorBoxAndTheStartGoesOn)
{
    const int refusing = LocalHttpServer::BoundSocket();
    StartWithAutoCheck(RefusingAddress(refusing));
    ::close(refusing);
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(ErrorBoxes().size(), 1u);
    EXPECT_TRUE(fx.Dialogs->Shown[0].Text.starts_with("Error checking for update: Failed to connect"));
    EXPECT_FALSE(form->Application().Terminated());
}

TEST_F(UpdateCheck, AtStartUpYesEndsTheProgramOnceTheWindowIsShown)
{
    server.Reply(LocalHttpServer::Response("200 OK", VersionElement("3.0.0")));
    StartWithAutoCheck(server.Address(), TModalResult::mrYes);
    EXPECT_EQ(fx.Dialogs->Texts(), std::vector<std::string>{Question});
    EXPECT_TRUE(form->tmrUpdateCheck.isActive());
    EXPECT_FALSE(form->isVisible());
    bool shownAtOpen = false;
    shell->OnExecute = [&](const std::string&) { shownAtOpen = form->isVisible(); };

    RunBounded();

    EXPECT_TRUE(shownAtOpen);
    EXPECT_EQ(shell->Targets, std::vector<std::string>{ProductPage});
    EXPECT_EQ(xdgOpen.WaitForLines(1), std::vector<std::string>{ProductPage});
    EXPECT_TRUE(form->Application().Terminated());
    EXPECT_NE(fx.ReadRegistry().find("\"AutoUpdateCheck\"=dword:00000001"), std::string::npos);
}
