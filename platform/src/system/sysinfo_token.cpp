// The access token of the process and the SID calls around it, enough for
// the group tests of the drivers. The groups follow the control side's
// administrator setting.
#include <platform/control.h>

#include "system/handles.h"
#include "system/state.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An open token of the process; its groups follow the control side.
constinit const plat::HandleKind kTokenKind{"token", true};
// Holds no data of its own. The groups are built anew at each query, so a change of the
// administrator setting also shows through tokens opened earlier.
struct Token : plat::HandleObject {
  Token() : HandleObject(kTokenKind) {}
};

// Callers return FALSE on a mismatch without setting an error themselves, so any error code has to
// come from GetHandle.
bool IsToken(HANDLE token) { return plat::GetHandle<Token>(token, kTokenKind) != nullptr; }
constexpr DWORD kGroupEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
// Matches the eight sub-authority parameters of AllocateAndInitializeSid. ReadSid accepts longer
// SIDs, up to SID_MAX_SUB_AUTHORITIES.
constexpr BYTE kMaxSubAuthorities = 8;

// Atomic because the control side may write it while API calls read it without a lock.
// TokenGroupList reads it once per list.
std::atomic<bool> g_administrator{false};

const plat::ResetHook g_reset([] { g_administrator = false; });

// A SID held in its byte form, as it appears inside token information.
struct SidBytes {
  std::vector<BYTE> bytes;
};

// Builds revision, count, a six-byte authority with its value in the last byte, then four bytes
// per sub-authority. The Administrators SID, authority 5 with 32 and 544, takes 8 + 2 * 4 = 16
// bytes.
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subs) {
  SidBytes sid;
  sid.bytes = {SID_REVISION, static_cast<BYTE>(subs.size()), 0, 0, 0, 0, 0, authority};
  for (DWORD sub : subs) {
    BYTE le[4];
    // Keeps the host's byte order, as AllocateAndInitializeSid does, so that SIDs from both can be
    // compared byte by byte.
    std::memcpy(le, &sub, 4);
    sid.bytes.insert(sid.bytes.end(), le, le + 4);
  }
  return sid;
}

struct Group {
  SidBytes sid;
  DWORD attributes;
};

std::vector<Group> TokenGroupList() {
  std::vector<Group> groups = {
      {MakeSid(1, {SECURITY_WORLD_RID}), kGroupEnabled},
      {MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kGroupEnabled},
      {MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}), kGroupEnabled},
  };
  if (g_administrator) {
    groups.push_back({MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
                      kGroupEnabled | SE_GROUP_OWNER});
  }
  return groups;
}

// One fixed user, shared by TokenUser and CheckTokenMembership so that the two agree.
SidBytes UserSid() { return MakeSid(5, {21, 1000, 1000, 1000, 1001}); }

// The bytes of a caller's SID when it is a well-formed one.
bool ReadSid(PSID sid, SidBytes* out) {
  if (sid == nullptr) {
    return false;
  }
  // The fixed part is read first, since the count in it tells how long the rest is. The caller's
  // memory must hold these 8 bytes and then 4 for each sub-authority.
  BYTE head[8];
  std::memcpy(head, sid, sizeof head);
  if (head[0] != SID_REVISION || head[1] > SID_MAX_SUB_AUTHORITIES) {
    return false;
  }
  size_t length = 8 + 4 * static_cast<size_t>(head[1]);
  out->bytes.assign(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + length);
  return true;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Lays out a SID_AND_ATTRIBUTES table followed by the SIDs it points at, as
// the token information of `base` would hold them.
std::vector<BYTE> LayOut(BYTE* base, size_t header, const std::vector<Group>& entries) {
  size_t table = header;
  // With the three standard groups on a 64-bit build, the header is 8 bytes and the table 3 * 16,
  // so the SIDs start at 56. They take 12 + 12 + 16 bytes, for a total of 96.
  size_t sids = table + entries.size() * sizeof(SID_AND_ATTRIBUTES);
  size_t total = sids;
  for (const Group& g : entries) {
    total += g.sid.bytes.size();
  }
  std::vector<BYTE> out(total, 0);
  size_t at = sids;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Points into the caller's buffer, not into `out`, so the result is only usable once copied to
    // exactly `base`.
    SID_AND_ATTRIBUTES entry{base + at, entries[i].attributes};
    std::memcpy(out.data() + table + i * sizeof entry, &entry, sizeof entry);
    std::memcpy(out.data() + at, entries[i].sid.bytes.data(), entries[i].sid.bytes.size());
    at += entries[i].sid.bytes.size();
  }
  return out;
}

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  if (process == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  if (token == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *token = plat::AddHandle(std::make_shared<Token>());
  return TRUE;
}

// No thread has a token of its own here. ERROR_NO_TOKEN is the answer on which callers usually
// turn to OpenProcessToken.
BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token) {
  if (thread == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  if (token == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return Fail(ERROR_NO_TOKEN);
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID info,
                                DWORD info_length, PDWORD return_length) {
  if (!IsToken(token)) {
    return FALSE;
  }
  if (return_length == nullptr || (info == nullptr && info_length != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  auto* base = static_cast<BYTE*>(info);
  std::vector<BYTE> bytes;
  if (type == TokenGroups) {
    std::vector<Group> groups = TokenGroupList();
    bytes = LayOut(base, offsetof(TOKEN_GROUPS, Groups), groups);
    auto count = static_cast<DWORD>(groups.size());
    // Fills the group count into the header space that LayOut left zero.
    std::memcpy(bytes.data(), &count, sizeof count);
  } else if (type == TokenUser) {
    // TOKEN_USER is a single SID_AND_ATTRIBUTES without a count, hence the header of 0.
    bytes = LayOut(base, 0, {{UserSid(), 0}});
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *return_length = static_cast<DWORD>(bytes.size());
  // The length has been stored by now, so a first call with a null buffer and size 0 fails but
  // learns how much to allocate.
  if (info_length < bytes.size()) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(info, bytes.data(), bytes.size());
  return TRUE;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL is_member) {
  // A null token is allowed and means the process itself. A given one is only checked for its
  // kind, as all tokens share the same groups.
  if (token != nullptr && !IsToken(token)) {
    return FALSE;
  }
  SidBytes wanted;
  if (is_member == nullptr || !ReadSid(sid, &wanted)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *is_member = FALSE;
  for (const Group& g : TokenGroupList()) {
    if ((g.attributes & SE_GROUP_ENABLED) != 0 && g.sid.bytes == wanted.bytes) {
      *is_member = TRUE;
    }
  }
  // The user's own SID is not in the group list but counts as a member as well.
  if (UserSid().bytes == wanted.bytes) {
    *is_member = TRUE;
  }
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_authority_count,
                                     DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                     DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
  if (authority == nullptr || sid == nullptr || sub_authority_count > kMaxSubAuthorities) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const DWORD subs[kMaxSubAuthorities] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  // Only the counted sub-authorities are stored: a count of 2 gives 16 bytes and leaves sub2 to
  // sub7 unused.
  size_t length = 8 + 4 * static_cast<size_t>(sub_authority_count);
  auto* bytes = static_cast<BYTE*>(std::calloc(1, length));
  if (bytes == nullptr) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  bytes[0] = SID_REVISION;
  bytes[1] = sub_authority_count;
  std::memcpy(bytes + 2, authority->Value, 6);
  std::memcpy(bytes + 8, subs, 4 * static_cast<size_t>(sub_authority_count));
  *sid = bytes;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
  // Pairs with the calloc in AllocateAndInitializeSid, so only SIDs from there, or null, may be
  // passed.
  std::free(sid);
  return nullptr;
}

BOOL WINAPI IsValidSid(PSID sid) {
  SidBytes bytes;
  return ReadSid(sid, &bytes) ? TRUE : FALSE;
}

DWORD WINAPI GetLengthSid(PSID sid) {
  SidBytes bytes;
  return ReadSid(sid, &bytes) ? static_cast<DWORD>(bytes.bytes.size()) : 0;
}

BOOL WINAPI EqualSid(PSID a, PSID b) {
  SidBytes sa;
  SidBytes sb;
  if (!ReadSid(a, &sa) || !ReadSid(b, &sb)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Clears the error so that a FALSE for two different SIDs can be told from the FALSE for a
  // malformed one.
  SetLastError(ERROR_SUCCESS);
  return sa.bytes == sb.bytes ? TRUE : FALSE;
}

namespace ctl {

void SetAdministrator(bool administrator) { g_administrator = administrator; }

}  // namespace ctl
