#pragma once
// Owning handles for cairo objects, and a guard for cairo_save/restore.

#include <cairo.h>

#include <memory>

namespace velmora::swf::render {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct CairoPathDeleter {
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
struct CairoFontFaceDeleter {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
using CairoPath = std::unique_ptr<cairo_path_t, CairoPathDeleter>;
using CairoFontFace = std::unique_ptr<cairo_font_face_t, CairoFontFaceDeleter>;

// Takes a new reference, for handles that cairo hands out borrowed.
inline CairoSurface retain(cairo_surface_t* s) { return CairoSurface(cairo_surface_reference(s)); }
inline CairoPattern retain(cairo_pattern_t* p) { return CairoPattern(cairo_pattern_reference(p)); }

// An image surface that is checked: cairo returns an "error surface" rather
// than null on failure, which this turns into null.
inline CairoSurface createImageSurface(cairo_format_t format, int width, int height)
{
    CairoSurface surface(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return surface;
}

class CairoStateGuard {
public:
    explicit CairoStateGuard(cairo_t* cr)
        : m_cr(cr)
    {
        cairo_save(m_cr);
    }
    ~CairoStateGuard() { cairo_restore(m_cr); }
    CairoStateGuard(const CairoStateGuard&) = delete;
    CairoStateGuard& operator=(const CairoStateGuard&) = delete;

private:
    cairo_t* m_cr;
};

}
