/*
 * Checks whether a key file's access list lets a group that every account of the machine belongs
 * to read it, and if so returns a message carrying an icacls command. An empty string means either
 * that no such entry was found or that the list could not be read. KeyReadableByOthers reads the
 * file's access list and passes the SID of each read-granting allow entry to IsEveryonesGroup.
 */
#include "link/tlsfiles.h"

#include <QDir>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace {

// Everyone, the Users group, Authenticated Users: groups every account of the machine belongs to.
bool IsEveryonesGroup(PSID sid)
{
    for (const wchar_t* text : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"}) {
        PSID wellKnown = nullptr;
        // A SID string that fails to convert is skipped, so its group is simply never matched.
        if (!ConvertStringSidToSidW(text, &wellKnown))
            continue;
        const bool same = EqualSid(sid, wellKnown);
        LocalFree(wellKnown);
        if (same)
            return true;
    }
    return false;
}

}  // namespace

// A key whose access list lets every account of the machine read it is no secret any more.
QString KeyReadableByOthers(const QString& keyFile)
{
    const std::wstring path = QDir::toNativeSeparators(keyFile).toStdWString();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // If the security information cannot be read, no warning is produced.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    bool open = false;
    // Only access-allowed entries are weighed. The first one with any of the three read bits for a
    // listed group sets open and ends the loop.
    for (DWORD i = 0; dacl && i < dacl->AceCount && !open; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const ACCESS_MASK read = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
        open = (allowed->Mask & read) != 0 && IsEveryonesGroup(&allowed->SidStart);
    }
    // The access list lives inside the descriptor, so dacl must not be used after this.
    LocalFree(descriptor);
    if (!open)
        return {};
    const QString native = QDir::toNativeSeparators(keyFile);
    return QStringLiteral("файл ключа %1 доступен другим пользователям: выполните icacls \"%1\" /inheritance:r "
                          "/grant:r \"%USERNAME%:R\"")
        .arg(native);
}
