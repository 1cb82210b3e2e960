/* Stand-in for a display-driver header that Debian's mingw-w64-common does
   not ship. The printer records under check do not use these types; they
   are declared opaque so that winddi.h can be read at all. */
#pragma once
typedef struct vorn_dd_callbacks DD_CALLBACKS;
typedef struct vorn_dd_directdraw_global DD_DIRECTDRAW_GLOBAL;
typedef struct vorn_dd_halinfo DD_HALINFO;
typedef struct vorn_dd_palettecallbacks DD_PALETTECALLBACKS;
typedef struct vorn_dd_surfacecallbacks DD_SURFACECALLBACKS;
typedef struct vorn_dd_surface_local DD_SURFACE_LOCAL, *PDD_SURFACE_LOCAL;
typedef struct vorn_videomemory VIDEOMEMORY;
