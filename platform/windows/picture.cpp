// picture.h on OleLoadPicture: the background picture from the executable's resources.
#include "picture.h"

#include <ole2.h>
#include <olectl.h>

namespace winsys {

namespace {

// The resource bytes as a picture. Null on any failure.
IPicture* LoadPicture(int resourceId) {
    HINSTANCE instance = Instance();
    HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!resource) return nullptr;
    DWORD size = SizeofResource(instance, resource);
    const void* bytes = LockResource(LoadResource(instance, resource));
    if (!bytes || size == 0) return nullptr;

    // The loader reads from a stream; the stream owns this copy.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = GlobalLock(copy);
    CopyMemory(target, bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&picture)))) {
        picture = nullptr;
    }
    stream->Release();
    return picture;
}

// The picture's own size in pixels.
SIZE PixelSize(IPicture* picture) {
    OLE_HANDLE handle = 0;
    BITMAP bitmap{};
    SHORT type = PICTYPE_UNINITIALIZED;
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)) &&
        GetObjectA(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof bitmap, &bitmap)) {
        return {bitmap.bmWidth, bitmap.bmHeight};
    }
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    return {MulDiv(width, 96, 2540), MulDiv(height, 96, 2540)};  // 2540 HIMETRIC units to the inch
}

}  // namespace

HBRUSH BackgroundBrush(int resourceId, SIZE client, int dpi) {
    // The loader may need COM (image decoders are COM classes).
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IPicture* picture = LoadPicture(resourceId);
    HBRUSH brush = nullptr;
    if (picture) {
        SIZE own = PixelSize(picture);
        OLE_XSIZE_HIMETRIC width = 0;
        OLE_YSIZE_HIMETRIC height = 0;
        picture->get_Width(&width);
        picture->get_Height(&height);

        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, client.cx, client.cy);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(memory, canvas);
        RECT all{0, 0, client.cx, client.cy};
        FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
        // Render takes the source in HIMETRIC, bottom-up.
        picture->Render(memory, 0, 0, MulDiv(own.cx, dpi, 96), MulDiv(own.cy, dpi, 96), 0, height, width, -height,
                        nullptr);
        SelectObject(memory, old);
        DeleteDC(memory);
        brush = CreatePatternBrush(canvas);  // keeps a copy of the bitmap
        DeleteObject(canvas);
        picture->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return brush;
}

}  // namespace winsys
