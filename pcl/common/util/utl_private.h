// Helpers shared by the files of the utl_ module only.
#pragma once

// Forget the caches of utl_locale.cpp and utl_os.cpp.
void utl_ResetLocaleCaches();
void utl_ResetOsCaches();
