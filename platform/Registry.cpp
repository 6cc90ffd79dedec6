#include "platform/Registry.h"

// Not built yet.
struct TRegistry::Impl {};
std::string RegistryFilePath() { return {}; }
TRegistry::TRegistry(TRootKey) : P(std::make_unique<Impl>()) {}
TRegistry::~TRegistry() = default;
bool TRegistry::OpenKeyReadOnly(const std::string&) { return false; }
bool TRegistry::OpenKey(const std::string&, bool) { return false; }
void TRegistry::CloseKey() {}
bool TRegistry::ValueExists(const std::string&) const { return false; }
TRegDataType TRegistry::GetDataType(const std::string&) const { return TRegDataType::rdUnknown; }
bool TRegistry::ReadBool(const std::string&) const { return false; }
int32_t TRegistry::ReadInteger(const std::string&) const { return 0; }
std::string TRegistry::ReadString(const std::string&) const { return {}; }
void TRegistry::WriteBool(const std::string&, bool) {}
void TRegistry::WriteInteger(const std::string&, int32_t) {}
void TRegistry::WriteString(const std::string&, const std::string&) {}
