#pragma once
// The HTTP client of the update check.

#include <string>

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // One blocking GET; gives the body of a 2xx reply, else throws with the failure's text.
    virtual std::string Get(const std::string& url) = 0;
};

#include <memory>
// The libcurl client: no proxy, no credentials, no redirects followed, bounded waits.
std::unique_ptr<IHttpClient> MakeCurlHttpClient();
