/* Stand-in for a display-driver header that Debian's mingw-w64-common does
   not ship; nothing of it is needed for the records under check. */
#pragma once
