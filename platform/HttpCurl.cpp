#include "platform/Http.h"

#include "platform/Types.h"

namespace {
class TCurlHttpClient final : public IHttpClient {
public:
    std::string Get(const std::string&) override { throw Exception("Not built yet"); }
};
} // namespace

std::unique_ptr<IHttpClient> MakeCurlHttpClient()
{
    return std::make_unique<TCurlHttpClient>();
}
