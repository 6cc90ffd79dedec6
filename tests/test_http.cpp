#include "platform/Http.h"
#include "platform/Types.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

const std::string PadPath = "/pad/fmquarnel.xml";

// The failure's text of a GET, or nothing when it gave a body.
std::optional<std::string> FailureOf(const std::string& url)
{
    // Only Exception is turned into text; another type passes through and fails the calling test.
    // The body is dropped, so an unexpected success shows as an empty optional.
    try {
        MakeCurlHttpClient()->Get(url);
    } catch (const Exception& failure) {
        return failure.Message();
    }
    return std::nullopt;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : FName(name)
    {
        // The old value is copied before setenv, since the pointer from getenv may no longer be
        // valid once the variable is changed.
        if (const char* old = std::getenv(name))
            FOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than left empty, because programs can
        // tell the two apart.
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    // Held as a pointer, not copied, so the name must outlive the object; string literals do.
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace

TEST(Http, GivesTheBodyOfA200ReplyAndSendsOnlyTheDefaultHeaders)
{
    LocalHttpServer server;
    server.Reply(LocalHttpServer::Response("200 OK", "<Program_Version>2.1.1</Program_Version>"));
    EXPECT_EQ(MakeCurlHttpClient()->Get(server.Address() + PadPath), "<Program_Version>2.1.1</Program_Version>");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET " + PadPath + " HTTP/1.1");
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept: text/html, */*\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find(std::string("\r\nUser-Agent: GDQuarnel/") + GDQ_VERSION_TEXT + "\r\n"), std::string::npos)
        << request;
    EXPECT_EQ(request.find("Authorization"), std::string::npos);
    EXPECT_EQ(request.find("Proxy-"), std::string::npos);
}

TEST(Http, AnEmptyBodyAndABodyOfExactlyOneMebibyteAreGiven)
{
    LocalHttpServer server;
    server.Reply(LocalHttpServer::Response("200 OK", ""));
    EXPECT_EQ(MakeCurlHttpClient()->Get(server.Address() + PadPath), "");

    // 1,048,576 bytes is the largest body accepted; the next test shows that 1,048,577 is refused.
    const std::string mebibyte(1024 * 1024, 'v');
    server.Reply(LocalHttpServer::Response("200 OK", mebibyte));
    EXPECT_EQ(MakeCurlHttpClient()->Get(server.Address() + PadPath).size(), mebibyte.size());
}

TEST(Http, EveryReplyThatIsNotA2xxBodyIsAFailureWithItsText)
{
    const std::string tooLarge(1024 * 1024 + 1, 'v');
    const std::string chunk = std::string(64 * 1024, 'c');
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Each chunk is 0x10000 = 65,536 bytes. Sixteen would make exactly the mebibyte still allowed,
    // so the seventeenth takes the body to 1,114,112. No length is announced, so the client can
    // only notice this while it receives.
    for (int i = 0; i < 17; ++i)
        chunked += "10000\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";

    struct Case {
        const char* what;
        std::string reply;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"not found", LocalHttpServer::Response("404 Not Found", "<html>missing</html>"), "404 Not Found"},
        {"the server's own reason phrase", LocalHttpServer::Response("404 Gone Fishing", ""), "404 Gone Fishing"},
        {"server error", LocalHttpServer::Response("500 Internal Server Error", "oops"), "500 Internal Server Error"},
        {"redirect", LocalHttpServer::Response("302 Found", "", "Location: /elsewhere.xml\r\n"), "302 Found"},
        {"over one mebibyte with a length", LocalHttpServer::Response("200 OK", tooLarge), "Reply too large"},
        {"over one mebibyte in chunks", chunked, "Reply too large"},
        {"cut off", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort",
         "transfer closed with 95 bytes remaining to read"},
        {"not HTTP at all", "garbage\r\n\r\n", "Received HTTP/0.9 when not allowed"},
        {"nothing at all", "", "Empty reply from server"},
    };
    LocalHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reply(c.reply);
        const auto failure = FailureOf(server.Address() + PadPath);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, c.failure);
    }
    // The redirect was not followed: one request per case.
    EXPECT_EQ(server.Requests().size(), cases.size());
}

TEST(Http, ARefusedConnectionGivesTheClientsOwnText)
{
    // The socket stays open until the request is over, so that no other program can take the port
    // in between and accept the connection.
    const int refusing = LocalHttpServer::BoundSocket();
    const int port = LocalHttpServer::PortOf(refusing);
    const auto failure = FailureOf("http://127.0.0.1:" + std::to_string(port) + PadPath);
    ::close(refusing);
    ASSERT_TRUE(failure.has_value());
    // Only the start is compared, as libcurl's text goes on with details that vary, such as the
    // time taken.
    const std::string expected = "Failed to connect to 127.0.0.1 port " + std::to_string(port);
    EXPECT_EQ(failure->substr(0, expected.size()), expected) << *failure;
}

TEST(Http, AnUnknownHostIsAFailure)
{
    const auto failure = FailureOf("http://no-such-host.invalid" + PadPath);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
}

TEST(Http, ProxyVariablesOfTheEnvironmentAreIgnored)
{
    LocalHttpServer proxy;
    proxy.Reply(LocalHttpServer::Response("200 OK", "from the proxy"));
    LocalHttpServer server;
    server.Reply(LocalHttpServer::Response("200 OK", "direct"));
    const ScopedEnv a("http_proxy", proxy.Address());
    const ScopedEnv b("HTTP_PROXY", proxy.Address());
    const ScopedEnv c("all_proxy", proxy.Address());
    const ScopedEnv d("ALL_PROXY", proxy.Address());
    const ScopedEnv e("no_proxy", "");
    const ScopedEnv f("NO_PROXY", "");

    EXPECT_EQ(MakeCurlHttpClient()->Get(server.Address() + PadPath), "direct");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests().empty());
}
