/*
 * Turns a failure into a message box and a flag that outlives it. report_dx_error and fatal_error
 * both release the display, build their text with format and hand it to show_failure, which sets
 * failure_reported and then waits until the box is dismissed. A numeric code is first looked up by
 * dx_error_message in a constant table, while fatal_error takes its wording from the caller. Both
 * return true once they have reported, so a caller can use the result as its own failure value.
 * Calling show_failure directly leaves the display as it is.
 */
#include "display/errors.h"

#include <windows.h>
#include <ddraw.h>

#include <string>

#include "display/display.h"

namespace {

// One row of the lookup table. Supporting another code takes only another row, since the search
// runs over the whole array and needs no count or sorting.
struct ResultMessage {
    // Holds the program's own picture_not_found beside the DirectDraw codes. The DDERR values have
    // the top bit set and so are negative as signed 32-bit numbers, which keeps the positive 99999
    // from matching one of them.
    HRESULT code;
    // Points to a string literal, so it stays valid for the whole run and nobody has to free it.
    const char* message;
};

// The DirectDraw result codes and their standard descriptions.
const ResultMessage result_messages[] = {
    {DDERR_UNSUPPORTED, "The operation is not supported."},
    {DDERR_GENERIC, "There is an undefined error condition."},
    {DDERR_NOTINITIALIZED,
     "An attempt was made to call an interface method of a DirectDraw object created by CoCreateInstance before the "
     "object was initialized."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the method are incorrect."},
    {DDERR_ALREADYINITIALIZED, "The object has already been initialized."},
    {DDERR_CANNOTATTACHSURFACE, "A surface cannot be attached to another requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "A surface cannot be detached from another requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "No support is currently available."},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation."},
    {DDERR_HEIGHTALIGN, "The height of the provided rectangle is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY, "The primary surface creation request does not match the existing primary surface."},
    {DDERR_INVALIDCAPS, "One or more of the capability bits passed to the callback function are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided clip list."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DirectDraw object."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "The provided rectangle was invalid."},
    {DDERR_LOCKEDSURFACES, "One or more surfaces are locked, preventing the operation."},
    {DDERR_NO3D, "No 3-D hardware or emulation is present."},
    {DDERR_NOALPHAHW,
     "No alpha acceleration hardware is present or available, causing the failure of the requested operation."},
    {DDERR_NOCLIPLIST, "No clip list is available."},
    {DDERR_NOCOLORCONVHW,
     "The operation cannot be carried out because no color-conversion hardware is present or available."},
    {DDERR_NOCOOPERATIVELEVELSET,
     "A create function was called without the IDirectDraw2::SetCooperativeLevel method being called."},
    {DDERR_NOCOLORKEY, "The surface does not currently have a color key."},
    {DDERR_NOCOLORKEYHW,
     "The operation cannot be carried out because there is no hardware support for the destination color key."},
    {DDERR_NODIRECTDRAWSUPPORT, "DirectDraw support is not possible with the current display driver."},
    {DDERR_NOEXCLUSIVEMODE,
     "The operation requires the application to have exclusive mode, but the application does not have exclusive "
     "mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "No GDI is present."},
    {DDERR_NOMIRRORHW, "The operation cannot be carried out because no mirroring hardware is present or available."},
    {DDERR_NOTFOUND, "The requested item was not found."},
    {DDERR_NOOVERLAYHW, "The operation cannot be carried out because no overlay hardware is present or available."},
    {DDERR_NORASTEROPHW,
     "The operation cannot be carried out because no appropriate raster operation hardware is present or available."},
    {DDERR_NOROTATIONHW, "The operation cannot be carried out because no rotation hardware is present or available."},
    {DDERR_NOSTRETCHHW, "The operation cannot be carried out because there is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR,
     "The DirectDrawSurface object is not using a 4-bit color palette and the requested operation requires a 4-bit "
     "color palette."},
    {DDERR_NOT4BITCOLORINDEX,
     "The DirectDrawSurface object is not using a 4-bit color index palette and the requested operation requires a "
     "4-bit color index palette."},
    {DDERR_NOT8BITCOLOR,
     "The DirectDrawSurface object is not using an 8-bit color palette and the requested operation requires an 8-bit "
     "color palette."},
    {DDERR_NOTEXTUREHW,
     "The operation cannot be carried out because no texture-mapping hardware is present or available."},
    {DDERR_NOVSYNCHW,
     "The operation cannot be carried out because there is no hardware support for vertical blank synchronized "
     "operations."},
    {DDERR_NOZBUFFERHW,
     "The operation to create a z-buffer in display memory or to perform a blit using a z-buffer cannot be carried out "
     "because there is no hardware support for z-buffers."},
    {DDERR_NOZOVERLAYHW,
     "The overlay surfaces cannot be z-layered based on the z-order because the hardware does not support z-ordering "
     "of overlays."},
    {DDERR_OUTOFCAPS, "The hardware needed for the requested operation has already been allocated."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough display memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "An attempt was made to have more than one color key active on an overlay."},
    {DDERR_PALETTEBUSY, "Access to this palette is refused because the palette is locked by another thread."},
    {DDERR_COLORKEYNOTSET, "No source color key is specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED,
     "An attempt was made to attach a surface to another surface to which it is already attached."},
    {DDERR_SURFACEALREADYDEPENDENT,
     "An attempt was made to make a surface a dependency of another surface to which it is already dependent."},
    {DDERR_SURFACEBUSY, "Access to the surface is refused because the surface is locked by another thread."},
    {DDERR_CANTLOCKSURFACE,
     "Access to this surface is refused because an attempt was made to lock the primary surface without DCI support."},
    {DDERR_SURFACEISOBSCURED, "Access to the surface is refused because the surface is obscured."},
    {DDERR_SURFACELOST,
     "Access to the surface is refused because the surface memory is gone. The DirectDrawSurface object representing "
     "this surface should have the IDirectDrawSurface3::Restore method called on it."},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "The height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE,
     "The size requested by DirectDraw is too large. However, the individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "The width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "The FourCC format requested is not supported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK, "The bitmask in the pixel format requested is not supported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING,
     "The previous blit operation that is transferring information to or from this surface is incomplete."},
    {DDERR_XALIGN, "The provided rectangle was not horizontally aligned on a required boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The globally unique identifier (GUID) passed to the DirectDrawCreate function is not a valid DirectDraw driver "
     "identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "Hardware-only DirectDraw object creation is not possible; the driver does not support any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already created a primary surface."},
    {DDERR_NOEMULATION, "Software emulation is not available."},
    {DDERR_REGIONTOOSMALL, "The region passed to the IDirectDrawClipper::GetClipList method is too small."},
    {DDERR_CLIPPERISUSINGHWND,
     "An attempt was made to set a clip list for a DirectDrawClipper object that is already monitoring a window "
     "handle."},
    {DDERR_NOCLIPPERATTACHED, "No DirectDrawClipper object is attached to the surface object."},
    {DDERR_NOHWND,
     "Clipper notification requires a window handle, or no window handle has been previously set as the cooperative "
     "level window handle."},
    {DDERR_HWNDSUBCLASSED,
     "DirectDraw is prevented from restoring state because the DirectDraw cooperative level window handle has been "
     "subclassed."},
    {DDERR_HWNDALREADYSET,
     "The DirectDraw cooperative level window handle has already been set. It cannot be reset while the process has "
     "surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "No palette object is attached to this surface."},
    {DDERR_NOPALETTEHW, "There is no hardware support for 16- or 256-color palettes."},
    {DDERR_BLTFASTCANTCLIP,
     "A DirectDrawClipper object is attached to a source surface that has passed into a call to the "
     "IDirectDrawSurface3::BltFast method."},
    {DDERR_NOBLTHW, "No blitter hardware is present."},
    {DDERR_NODDROPSHW, "No DirectDraw raster operation (ROP) hardware is available."},
    {DDERR_OVERLAYNOTVISIBLE, "The IDirectDrawSurface3::GetOverlayPosition method is called on a hidden overlay."},
    {DDERR_NOOVERLAYDEST,
     "The IDirectDrawSurface3::GetOverlayPosition method is called on an overlay that the "
     "IDirectDrawSurface3::UpdateOverlay method has not been called on to establish a destination."},
    {DDERR_INVALIDPOSITION, "The position of the overlay on the destination is no longer legal."},
    {DDERR_NOTAOVERLAYSURFACE, "An overlay component is called for a non-overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that cannot be flipped."},
    {DDERR_CANTDUPLICATE, "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be duplicated."},
    {DDERR_NOTLOCKED, "An attempt was made to unlock a surface that was not locked."},
    {DDERR_CANTCREATEDC, "Windows cannot create any more device contexts (DCs)."},
    {DDERR_NODC, "No DC has ever been created for this surface."},
    {DDERR_WRONGMODE, "This surface cannot be restored because it was created in a different mode."},
    {DDERR_IMPLICITLYCREATED, "The surface cannot be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode."},
    {DDERR_NOMIPMAPHW,
     "The operation cannot be carried out because no mipmap texture mapping hardware is present or available."},
    {DDERR_INVALIDSURFACETYPE,
     "The requested operation could not be performed because the surface was of the wrong type."},
    {DDERR_NOOPTIMIZEHW, "The device does not support optimized surfaces."},
    {DDERR_NOTLOADED, "The surface is an optimized surface, but it has not yet been allocated any memory."},
    {DDERR_DCALREADYCREATED,
     "A device context (DC) has already been returned for this surface. Only one DC can be retrieved for each "
     "surface."},
    {DDERR_NONONLOCALVIDMEM,
     "An attempt was made to allocate non-local video memory from a device that does not support non-local video "
     "memory."},
    {DDERR_CANTPAGELOCK,
     "An attempt to page lock a surface failed. Page lock will not work on a display-memory surface or an emulated "
     "primary surface."},
    {DDERR_CANTPAGEUNLOCK,
     "An attempt to page unlock a surface failed. Page unlock will not work on a display-memory surface or an emulated "
     "primary surface."},
    {DDERR_NOTPAGELOCKED, "An attempt was made to page unlock a surface with no outstanding page locks."},
    {DDERR_MOREDATA, "There is more data available than the specified buffer size can hold."},
    {DDERR_VIDEONOTACTIVE, "The video port is not active."},
    {DDERR_DEVICEDOESNTOWNSURFACE,
     "Surfaces created by one direct draw device cannot be used directly by another direct draw device."},
    {picture_not_found, "graphic file not found!"},
};

// printf-style formatting of a text of any length.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    // A dry run: with a null buffer of size 0, snprintf writes nothing and returns the length the
    // text would have, without the terminator. The arguments pass through C varargs, so each must
    // fit its conversion in the pattern: an int for %i, a null-terminated char pointer for %s.
    int length = std::snprintf(nullptr, 0, pattern, args...);
    // The string gets its final size before the real write, because snprintf fills existing
    // characters and cannot make the string grow.
    std::string text(static_cast<size_t>(length), '\0');
    // The extra 1 makes room for the terminator, which lands on the string's own closing null;
    // without it the last character would be cut off. For the message "abc" and the function "f",
    // fatal_error's pattern gives 22 characters, so the limit passed here is 23.
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

}  // namespace

// Stays true through later reports. Only start_afresh puts it back to false, for another run in
// the same process.
bool failure_reported = false;

// Above every window, the show's own full-screen one too, and in the
// foreground, so that the box is seen and its keys reach it whatever the
// display went through before (a switch away and back among them).
constexpr UINT failure_box = MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND;

// Both strings are only read here and must stay valid until the box closes. load_tga_resource
// calls this directly for a missing resource, so the display has not been released by this path
// when that box appears.
void show_failure(const char* text, const char* caption) {
    // Set before the box opens, because MessageBoxA does not return until the viewer answers and
    // handles window messages meanwhile. Code that runs during that time already sees the failure.
    failure_reported = true;
    // The null owner makes the box independent of the program's window. The text goes in as it is,
    // with no formatting, so a percent sign in it is harmless.
    MessageBoxA(nullptr, text, caption, failure_box);
}

// The result is never null and belongs to the program's constant data, so callers may keep the
// pointer but must not free it. Zero has no special treatment here; report_dx_error filters it out
// before asking.
const char* dx_error_message(int32_t code) {
    // A linear search from the top, where the first match wins, so a second row with the same code
    // would never be reached. It runs only when a failure is being reported, so its cost does not
    // matter to the show.
    for (const auto& entry : result_messages)
        if (entry.code == code) return entry.message;
    // Reached when no row has the code. Returning a text instead of null lets report_dx_error pass
    // the result straight to %s.
    return "<unknown DX-Errorcode";
}

// Fits directly around a DirectDraw call's result: the caller goes on when it returns false and
// gives up when it returns true. load_picture ignores the return value, because picture_not_found
// is not zero and is therefore reported each time.
bool report_dx_error(const char* label, int32_t code) {
    // Only exactly zero counts as success. A positive code is reported as well, which
    // picture_not_found relies on: a test of the sign, as the FAILED macro does it, would let
    // 99999 pass as a success. Leaving here also keeps the display open after a successful call.
    if (code == DD_OK) return false;
    const char* message = dx_error_message(code);
    // Comes after the test for success and before the box, so the display is given up only for a
    // real failure and is already released while the viewer reads. Callers must not go on using
    // display surfaces after a true result.
    ReleaseDirectDraw();
    // The code is printed as a signed decimal, so DDERR_SURFACELOST, 0x887601C2, appears as
    // -2005532222. With the label "Flip" and code 99999 the first line reads "DX-ERROR #99999 in
    // Function Flip" and the second " ->graphic file not found!".
    std::string text = format("DX-ERROR #%i in Function %s\n ->%s\n", code, label, message);
    // The string is a local that outlives the call, so its c_str() pointer holds for as long as
    // the box is open.
    show_failure(text.c_str(), "DX-Error");
    return true;
}

// For failures without a result code. Unlike report_dx_error it has no success case: calling it at
// all means that the display is released and a box is shown, so the caller must have tested for
// the failure first.
bool fatal_error(const char* function_name, const char* message) {
    // The same order as in report_dx_error: the display goes first, then the box waits for the
    // viewer.
    ReleaseDirectDraw();
    // The message comes first although it is the second parameter. Both texts are arguments and
    // not the pattern, so percent signs inside them are printed as they stand. Neither may be
    // null.
    std::string text = format("%s\n-> in Funktion %s()", message, function_name);
    show_failure(text.c_str(), "Fehler");
    // Constant, so that a function which returns true on failure can end with a return of this
    // call.
    return true;
}
