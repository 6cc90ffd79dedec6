/*
 * Keeps the form's options in the registry at two levels: one key for the whole program and a
 * sub-key named after each game. Loading puts defaults in place first and then lays stored values
 * over them. Three options live in the check marks of menu items between load and save, while
 * FFirstRun and FAskDoUCCExportCache are plain members. Both loaders set FAskDoUCCExportCache, so
 * the game's settings must be loaded after the program's if they are to win.
 */
#include "main/FormMain.h"

#include "platform/Registry.h"

namespace {
const std::string SettingsKey = "SOFTWARE\\Orvandel\\GDQuarnel";
const std::string FirstRunValue = "FirstRun";
const std::string AutoUpdateCheckValue = "AutoUpdateCheck";
const std::string ShowAllMessagesValue = "ShowAllMessages";
const std::string AskDoUCCExportCacheValue = "AskDoUCCExportCache";
const std::string DoUCCExportCacheValue = "DoUCCExportCache";

// Both callers return early on an empty name, which would leave a key ending in a backslash.
std::string GameSettingsKey(const std::string& GameName)
{
    return SettingsKey + "\\" + GameName;
}
} // namespace

void TFormMain::LoadSettingsFromReg()
{
    // 1.
    FFirstRun = true;
    FAskDoUCCExportCache = true;
    miAutoCheckUpdate->setChecked(false);
    // 2.
    TRegistry Reg(TRootKey::HKEY_LOCAL_MACHINE);
    // miShowAllMessages gets no default above, so it keeps its check mark when the key or its
    // value is absent.
    if (!Reg.OpenKeyReadOnly(SettingsKey))
        return;
    // 3.
    FFirstRun = Reg.ValueExists(FirstRunValue) ? Reg.ReadBool(FirstRunValue) : true;
    // 4. Read here but never written here, so a damaged value would stop every start for good: it
    // is reported and counts as absent (it counts only while the game's sub-key is missing).
    FAskDoUCCExportCache = true;
    if (Reg.ValueExists(AskDoUCCExportCacheValue)) {
        try {
            FAskDoUCCExportCache = Reg.ReadBool(AskDoUCCExportCacheValue);
        } catch (const Exception& error) {
            FApplication.ShowException(error);
        }
    }
    // 5.
    if (Reg.ValueExists(AutoUpdateCheckValue))
        miAutoCheckUpdate->setChecked(Reg.ReadBool(AutoUpdateCheckValue));
    // 6.
    if (Reg.ValueExists(ShowAllMessagesValue))
        miShowAllMessages->setChecked(Reg.ReadBool(ShowAllMessagesValue));
    // 7.
    Reg.CloseKey();
}

void TFormMain::LoadGameSettingsFromReg()
{
    // 1.
    miDoUCCExportCache->setChecked(false);
    // 2.
    if (FGameName.empty())
        return;
    // 3.
    TRegistry Reg(TRootKey::HKEY_LOCAL_MACHINE);
    // Without the sub-key FAskDoUCCExportCache keeps the value it had before the call.
    if (!Reg.OpenKeyReadOnly(GameSettingsKey(FGameName)))
        return;
    // 4.
    FAskDoUCCExportCache = Reg.ValueExists(AskDoUCCExportCacheValue) ? Reg.ReadBool(AskDoUCCExportCacheValue) : true;
    // 5.
    if (Reg.ValueExists(DoUCCExportCacheValue))
        miDoUCCExportCache->setChecked(Reg.ReadBool(DoUCCExportCacheValue));
    // 6.
    Reg.CloseKey();
}

void TFormMain::SaveSettingsToReg()
{
    // 1.
    TRegistry Reg(TRootKey::HKEY_LOCAL_MACHINE);
    if (!Reg.OpenKey(SettingsKey, true))
        return;
    // 2.
    Reg.WriteBool(AutoUpdateCheckValue, miAutoCheckUpdate->isChecked());
    // The member FFirstRun is left alone, so a first run stays one until the next load reads this
    // false.
    Reg.WriteBool(FirstRunValue, false);
    Reg.WriteBool(ShowAllMessagesValue, miShowAllMessages->isChecked());
    // 3.
    Reg.CloseKey();
}

void TFormMain::SaveGameSettingsToReg()
{
    // 1.
    if (FGameName.empty())
        return;
    // 2.
    TRegistry Reg(TRootKey::HKEY_LOCAL_MACHINE);
    if (!Reg.OpenKey(GameSettingsKey(FGameName), true))
        return;
    // 3.
    Reg.WriteBool(DoUCCExportCacheValue, miDoUCCExportCache->isChecked());
    // Stored only under the game, where the next load of that game prefers it to the program's
    // value.
    Reg.WriteBool(AskDoUCCExportCacheValue, FAskDoUCCExportCache);
    // 4.
    Reg.CloseKey();
}

void TFormMain::miShowAllMessagesClick(QObject* /*Sender*/)
{
    miShowAllMessages->setChecked(!miShowAllMessages->isChecked());
}

void TFormMain::miDoUCCExportCacheClick(QObject* /*Sender*/)
{
    // The new mark reaches the registry only through SaveGameSettingsToReg.
    miDoUCCExportCache->setChecked(!miDoUCCExportCache->isChecked());
}
