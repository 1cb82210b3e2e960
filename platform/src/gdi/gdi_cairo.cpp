// cairo, loaded the first time the layer draws with it. cairo brings the
// X libraries with it (eleven shared objects), and most processes that
// load the layer never draw on a memory bitmap: a print whose driver takes
// every drawing call, a spooler or a settings tool. Linked, they would be
// mapped and relocated at every start and copied into every fork; here
// they are loaded only by a process that draws.
//
// Each cairo function the layer calls is defined here under its own name,
// hidden in the layer: the layer's calls bind to these, which find the
// real function on first call. A process that already has cairo (a test,
// a tool that draws itself) shares its one copy.
#include "system/leak_check.h"

#include <cairo.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The loaded cairo; a missing cairo ends the process with one line, as a
// missing linked library would have at its start.
void* Library() {
  static void* const library = [] {
    // What loading allocates stays with the library, loaded for good.
    VORN_LSAN_DISABLE();
    void* opened = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    VORN_LSAN_ENABLE();
    if (opened == nullptr) {
      std::fprintf(stderr, "platform: cannot load cairo: %s\n", ::dlerror());
      std::abort();
    }
    return opened;
  }();
  return library;
}

// The real function named `name` (of type F).
template <typename F>
F Real(const char* name) {
  void* symbol = ::dlsym(Library(), name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "platform: cairo lacks %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(symbol);
}

}  // namespace

// One forwarder per function: the real one is looked up once.
#define VORN_CAIRO(ret, name, params, args)                  \
  extern "C" ret name params {                               \
    static const auto real = Real<decltype(&::name)>(#name); \
    return real args;                                        \
  }

VORN_CAIRO(cairo_t*, cairo_create, (cairo_surface_t * target), (target))
VORN_CAIRO(void, cairo_destroy, (cairo_t * cr), (cr))
VORN_CAIRO(void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
VORN_CAIRO(void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
VORN_CAIRO(void, cairo_curve_to,
           (cairo_t * cr, double x1, double y1, double x2, double y2, double x3, double y3),
           (cr, x1, y1, x2, y2, x3, y3))
VORN_CAIRO(void, cairo_close_path, (cairo_t * cr), (cr))
VORN_CAIRO(void, cairo_fill, (cairo_t * cr), (cr))
VORN_CAIRO(void, cairo_stroke, (cairo_t * cr), (cr))
VORN_CAIRO(void, cairo_set_antialias, (cairo_t * cr, cairo_antialias_t antialias), (cr, antialias))
VORN_CAIRO(void, cairo_set_dash,
           (cairo_t * cr, const double* dashes, int num_dashes, double offset),
           (cr, dashes, num_dashes, offset))
VORN_CAIRO(void, cairo_set_fill_rule, (cairo_t * cr, cairo_fill_rule_t fill_rule), (cr, fill_rule))
VORN_CAIRO(void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t line_cap), (cr, line_cap))
VORN_CAIRO(void, cairo_set_line_join, (cairo_t * cr, cairo_line_join_t line_join), (cr, line_join))
VORN_CAIRO(void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
VORN_CAIRO(void, cairo_set_miter_limit, (cairo_t * cr, double limit), (cr, limit))
VORN_CAIRO(void, cairo_set_matrix, (cairo_t * cr, const cairo_matrix_t* matrix), (cr, matrix))
VORN_CAIRO(void, cairo_matrix_init,
           (cairo_matrix_t * matrix, double xx, double yx, double xy, double yy, double x0,
            double y0),
           (matrix, xx, yx, xy, yy, x0, y0))
VORN_CAIRO(cairo_status_t, cairo_matrix_invert, (cairo_matrix_t * matrix), (matrix))
VORN_CAIRO(cairo_surface_t*, cairo_image_surface_create,
           (cairo_format_t format, int width, int height), (format, width, height))
VORN_CAIRO(cairo_surface_t*, cairo_image_surface_create_from_png, (const char* filename),
           (filename))
VORN_CAIRO(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * surface), (surface))
VORN_CAIRO(cairo_format_t, cairo_image_surface_get_format, (cairo_surface_t * surface), (surface))
VORN_CAIRO(int, cairo_image_surface_get_width, (cairo_surface_t * surface), (surface))
VORN_CAIRO(int, cairo_image_surface_get_height, (cairo_surface_t * surface), (surface))
VORN_CAIRO(int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
VORN_CAIRO(void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
VORN_CAIRO(void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
VORN_CAIRO(void, cairo_surface_mark_dirty, (cairo_surface_t * surface), (surface))
VORN_CAIRO(cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
VORN_CAIRO(cairo_status_t, cairo_surface_write_to_png,
           (cairo_surface_t * surface, const char* filename), (surface, filename))
