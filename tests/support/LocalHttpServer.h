#pragma once
// A small HTTP server on 127.0.0.1 for tests: an ephemeral port, one thread, one scripted reply per
// connection, every request it received recorded. Also a client that sends the program's requests
// for the maker's web site to such a server, and a port that refuses connections.

#include "about/WebAddresses.h"
#include "platform/Http.h"
#include "platform/Types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    // Gives the raw bytes to send for a request (its text up to the blank line).
    using Handler = std::function<std::string(const std::string& request)>;

    explicit LocalHttpServer(Handler handler = {}) : FHandler(std::move(handler))
    {
        FListen = BoundSocket();
        if (::listen(FListen, 8) != 0)
            throw std::runtime_error("listen failed");
        FPort = PortOf(FListen);
        FThread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        FStop = true;
        FThread.join();
        ::close(FListen);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return FPort; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(FPort); }

    // The reply to every following request.
    void Reply(std::string raw)
    {
        std::lock_guard lock(FMutex);
        FHandler = [raw = std::move(raw)](const std::string&) { return raw; };
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

    // A complete reply with a status line, a Content-Length and the body.
    static std::string Response(const std::string& statusLine, const std::string& body,
                                const std::string& extraHeaders = "")
    {
        return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size())
               + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    // A socket bound to an ephemeral port of 127.0.0.1 that does not listen: connections are refused
    // for as long as it stays open.
    static int BoundSocket()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            throw std::runtime_error("bind failed");
        }
        return fd;
    }
    static int PortOf(int fd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    void Serve()
    {
        while (!FStop) {
            pollfd waiting{FListen, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            Answer(connection);
            ::close(connection);
        }
    }

    void Answer(int connection)
    {
        // The request head, read with a bound on size and time.
        std::string request;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536
               && std::chrono::steady_clock::now() < deadline && !FStop) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, size_t(got));
        }
        std::string reply;
        {
            std::lock_guard lock(FMutex);
            FRequests.push_back(request);
            reply = FHandler ? FHandler(request) : Response("200 OK", "");
        }
        size_t sent = 0;
        while (sent < reply.size() && !FStop) {
            const ssize_t put = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return; // the client has gone
            sent += size_t(put);
        }
    }

    Handler FHandler;
    mutable std::mutex FMutex;
    std::vector<std::string> FRequests;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Sends requests for the maker's web site to a local address instead; every other address fails.
class RedirectedHttpClient final : public IHttpClient {
public:
    RedirectedHttpClient(std::unique_ptr<IHttpClient> inner, std::string localAddress)
        : FInner(std::move(inner)), FLocal(std::move(localAddress))
    {
    }
    std::string Get(const std::string& url) override
    {
        Urls.push_back(url);
        if (url.compare(0, WebSiteAddress.size() + 1, WebSiteAddress + "/") != 0)
            throw Exception("Unexpected address " + url);
        return FInner->Get(FLocal + url.substr(WebSiteAddress.size()));
    }
    std::vector<std::string> Urls;

private:
    std::unique_ptr<IHttpClient> FInner;
    std::string FLocal;
};
