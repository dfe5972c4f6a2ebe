// sys::CreateObject on COM's IDispatch: created by ProgID, methods called by name.
#include "win.h"

#include <ole2.h>
#include <oleauto.h>

namespace sys {

namespace {

// COM for the object's lifetime: the entry point has it already, a test
// program may not. Every successful CoInitializeEx is matched by one
// CoUninitialize, also when COM was running before (S_FALSE).
class ComScope {
public:
    // Fails when the thread already runs COM in another mode; the destructor then has nothing to
    // undo.
    ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialized_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

// Owns one reference to a COM object and the COM scope it lives in. COM is initialized per thread,
// so create and destroy it on the same thread.
class DispatchObject : public Object {
public:
    // Takes over the caller's reference without AddRef; the destructor releases it.
    DispatchObject(std::unique_ptr<ComScope> com, IDispatch* dispatch) : com_(std::move(com)), dispatch_(dispatch) {}
    ~DispatchObject() override { dispatch_->Release(); }

    // Calls the method with one text, writes the text back into argument and returns the result as
    // a boolean, or nullopt if there is none.
    std::optional<bool> Invoke(const std::u16string& method, std::u16string& argument) override {
        std::u16string name = method;
        LPOLESTR names[] = {const_cast<LPOLESTR>(winsys::Wide(name))};
        DISPID id = 0;
        if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
            throw Error(errNoSuchMethod, u"Object doesn't support this property or method: " + method);
        }

        // One text, passed by reference: the method may replace it.
        BSTR text = SysAllocStringLen(winsys::Wide(argument), static_cast<UINT>(argument.size()));
        VARIANT parameter;
        VariantInit(&parameter);
        // By reference, the method may free this string and store another in text, so text is read
        // and freed only after the call.
        parameter.vt = VT_BSTR | VT_BYREF;
        parameter.pbstrVal = &text;
        DISPPARAMS parameters{&parameter, nullptr, 1, 0};

        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result,
                                       &exception, nullptr);
        // Copied back before the result is checked, so a failed call can change argument too.
        argument.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
        SysFreeString(text);
        if (FAILED(hr)) {
            std::u16string reason = exception.bstrDescription
                                        ? std::u16string(reinterpret_cast<const char16_t*>(exception.bstrDescription),
                                                         SysStringLen(exception.bstrDescription))
                                        : StatusText(static_cast<std::int32_t>(hr));
            // The caller owns these three strings. They are freed after reason has copied the
            // description; SysFreeString accepts null.
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrHelpFile);
            throw Error(errNoSuchMethod, method + u": " + reason);
        }

        std::optional<bool> answer;
        if (result.vt != VT_NULL && result.vt != VT_EMPTY) {
            VARIANT boolean;
            VariantInit(&boolean);
            // A number 7 becomes true and 0 false. A value that cannot be converted leaves the
            // answer empty.
            if (SUCCEEDED(VariantChangeType(&boolean, &result, 0, VT_BOOL))) answer = boolean.boolVal != VARIANT_FALSE;
            VariantClear(&boolean);
        }
        VariantClear(&result);
        return answer;
    }

private:
    std::unique_ptr<ComScope> com_;  // outlives dispatch_: declared first
    IDispatch* dispatch_;
};

}  // namespace

// COM is started before the ProgID lookup, and the scope then moves into the object. If either
// step fails, the throw destroys the scope and so undoes the start.
std::unique_ptr<Object> CreateObject(const std::u16string& progId) {
    auto com = std::make_unique<ComScope>();
    CLSID classId;
    IDispatch* dispatch = nullptr;
    if (FAILED(CLSIDFromProgID(winsys::Wide(progId), &classId)) ||
        FAILED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&dispatch)))) {
        throw Error(errCantCreateObject, u"ActiveX component can't create object: " + progId);
    }
    return std::make_unique<DispatchObject>(std::move(com), dispatch);
}

}  // namespace sys
