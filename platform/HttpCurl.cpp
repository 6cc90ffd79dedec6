/*
 * Runs one blocking GET through libcurl for each call of Get and gives back the body, or throws an
 * Exception that carries the failure's text. A TReply local to Get is shared with two callbacks,
 * which libcurl calls while curl_easy_perform runs: OnHeader keeps the reason phrase, OnBody
 * gathers the body or stops the transfer. Once the transfer ends, Get looks at the size flag, then
 * the status, then libcurl's own result, because a stop made by OnBody also shows up as a libcurl
 * error.
 */
#include "platform/Http.h"

#include "platform/Types.h"

#include <curl/curl.h>

#include <memory>

namespace {

constexpr long ConnectTimeoutSeconds = 10;
constexpr long TotalTimeoutSeconds = 30;
// A description file is a few kilobytes; anything beyond this is not one.
constexpr size_t MaxReplySize = 1024 * 1024;

const std::string ReplyTooLargeText = "Reply too large";
const char* const AcceptHeader = "Accept: text/html, */*";
const std::string UserAgent = std::string("GDQuarnel/") + GDQ_VERSION_TEXT;

void InitCurlOnce()
{
    // The static is set by the first call alone, even with several threads; its result is kept, so
    // a failed start throws again on each later call.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw Exception(curl_easy_strerror(initialised));
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

// What one transfer collects.
struct TReply {
    // Borrowed from Get, which owns it; OnBody needs it to ask for the status in mid-transfer.
    CURL* Handle = nullptr;
    std::string Body;
    std::string Reason; // reason phrase of the last status line
    bool TooLarge = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& reply = *static_cast<TReply*>(user);
    const size_t length = size * count;
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // "HTTP/1.1 404 Not Found\r\n": the reason phrase follows the code.
        reply.Reason.clear();
        // In the example above the spaces stand at 8 and 12, so the text from 13 on is kept and
        // its line end trimmed. A status line without a second space leaves the reason empty.
        const size_t codeStart = line.find(' ');
        const size_t reasonStart = codeStart == std::string::npos ? codeStart : line.find(' ', codeStart + 1);
        if (reasonStart != std::string::npos) {
            reply.Reason = line.substr(reasonStart + 1);
            while (!reply.Reason.empty() && (reply.Reason.back() == '\r' || reply.Reason.back() == '\n'))
                reply.Reason.pop_back();
        }
    }
    // Any other count would make libcurl abort the transfer.
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& reply = *static_cast<TReply*>(user);
    const size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(reply.Handle, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccessStatus(status))
        return 0; // the body of a failure is not wanted; stop here
    // Checked before appending, so Body never passes the limit: exactly 1048576 bytes are
    // accepted, one more ends the transfer.
    if (reply.Body.size() + length > MaxReplySize) {
        reply.TooLarge = true;
        return 0;
    }
    reply.Body.append(data, length);
    return length;
}

class TCurlHttpClient final : public IHttpClient {
public:
    std::string Get(const std::string& url) override
    {
        InitCurlOnce();
        const std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
        if (!handle)
            throw Exception(curl_easy_strerror(CURLE_FAILED_INIT));
        // libcurl does not copy this list, so it must live until the transfer is over.
        const std::unique_ptr<curl_slist, CurlListDeleter> headers(curl_slist_append(nullptr, AcceptHeader));
        if (!headers)
            throw Exception(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

        TReply reply;
        reply.Handle = handle.get();
        char errorText[CURL_ERROR_SIZE] = {};
        CURL* h = handle.get();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // The empty proxy turns off every proxy, those of the environment too.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
        // A redirect therefore ends as an error with its own status, such as 301.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent.c_str());
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);

        const CURLcode result = curl_easy_perform(h);
        if (reply.TooLarge)
            throw Exception(ReplyTooLargeText);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // Status 0 means that no reply came, which is left to the check of result. A 404 whose
        // body OnBody refused throws "404 Not Found" here instead of a write error.
        if (status != 0 && !IsSuccessStatus(status))
            throw Exception(std::to_string(status) + " " + reply.Reason);
        // Also reached after a 2xx status, as when the time runs out midway; the partial body is
        // then dropped.
        if (result != CURLE_OK)
            throw Exception(errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result)));
        return reply.Body;
    }
};

} // namespace

std::unique_ptr<IHttpClient> MakeCurlHttpClient()
{
    return std::make_unique<TCurlHttpClient>();
}
