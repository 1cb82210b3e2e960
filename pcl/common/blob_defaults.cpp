// The model's default SettingsExtension.
#include "blob.h"

// Until the setting catalogue can build defaults, an older extension has
// nothing to be laid over and is refused.
BOOL blob_GetDefaultExtension(HANDLE, BYTE*) { return FALSE; }
