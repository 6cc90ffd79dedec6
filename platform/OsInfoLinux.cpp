#include "platform/OsInfo.h"

namespace {
class TLinuxOsInfo final : public IOsInfo {
public:
    TOsAnswer Query() override { return {}; }
};
} // namespace

std::unique_ptr<IOsInfo> MakeLinuxOsInfo()
{
    return std::make_unique<TLinuxOsInfo>();
}
