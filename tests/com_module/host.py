# A second host of the VELD_J2CB server, written with ctypes only (no compiled glue): it loads the
# module, gets the class object, creates ConvertJ2CB objects, calls them through their vtables and
# by name through IDispatch, and implements ICallback as a ctypes vtable to receive progress.
#
# Run by hand: python3 host.py MODULE DIRECTORY [--register] converts DIRECTORY through IDispatch
# and prints the progress it receives (the type library must be registered in the registry that
# VELD_REGISTRY names; --register registers the module there first).
import ctypes as C
import sys

HRESULT = C.c_int32
S_OK, S_FALSE = 0, 1


def hresult(bits):
    return C.c_int32(bits).value


E_NOINTERFACE = hresult(0x80004002)
E_POINTER = hresult(0x80004003)
CLASS_E_NOAGGREGATION = hresult(0x80040110)
CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111)
DISP_E_EXCEPTION = hresult(0x80020009)
DISP_E_UNKNOWNNAME = hresult(0x80020006)


class GUID(C.Structure):
    _fields_ = [("Data1", C.c_uint32), ("Data2", C.c_uint16), ("Data3", C.c_uint16), ("Data4", C.c_ubyte * 8)]

    @classmethod
    def parse(cls, text):
        h = text.strip("{}").replace("-", "")
        return cls(int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16),
                   (C.c_ubyte * 8)(*bytes.fromhex(h[16:32])))

    def __eq__(self, other):
        return bytes(self) == bytes(other)


GUID_NULL = GUID()
IID_IUnknown = GUID.parse("{00000000-0000-0000-C000-000000000046}")
IID_IClassFactory = GUID.parse("{00000001-0000-0000-C000-000000000046}")
IID_IDispatch = GUID.parse("{00020400-0000-0000-C000-000000000046}")
IID_IConvertJ2CB = GUID.parse("{0CA70A11-E1EE-4B43-84FD-68FF1E3822A4}")
IID_ICallback = GUID.parse("{035557D7-1BB7-4DC7-8F2A-1D7401B02EF6}")
CLSID_ConvertJ2CB = GUID.parse("{84523918-F531-450B-BAEF-1FC7C55A3C82}")

VT_EMPTY, VT_BSTR, VT_UNKNOWN, VT_I1 = 0, 8, 13, 16
DISPATCH_METHOD = 1


class _VariantValue(C.Union):
    _fields_ = [("llVal", C.c_int64), ("cVal", C.c_byte), ("dblVal", C.c_double), ("ptr", C.c_void_p),
                ("record", C.c_byte * 16)]


class VARIANT(C.Structure):
    _fields_ = [("vt", C.c_uint16), ("r1", C.c_uint16), ("r2", C.c_uint16), ("r3", C.c_uint16),
                ("value", _VariantValue)]


class DISPPARAMS(C.Structure):
    _fields_ = [("rgvarg", C.POINTER(VARIANT)), ("rgdispidNamedArgs", C.c_void_p), ("cArgs", C.c_uint32),
                ("cNamedArgs", C.c_uint32)]


class EXCEPINFO(C.Structure):
    _fields_ = [("wCode", C.c_uint16), ("wReserved", C.c_uint16), ("bstrSource", C.c_void_p),
                ("bstrDescription", C.c_void_p), ("bstrHelpFile", C.c_void_p), ("dwHelpContext", C.c_uint32),
                ("pvReserved", C.c_void_p), ("pfnDeferredFillIn", C.c_void_p), ("scode", C.c_int32)]


assert C.sizeof(VARIANT) == 24 and C.sizeof(DISPPARAMS) == 24

_libc = C.CDLL(None)
_libc.free.argtypes = [C.c_void_p]


class Bstr:
    """A BSTR made here: a 4-byte byte count, the UTF-16 units, a NUL unit; .ptr points at the units."""

    def __init__(self, text):
        units = text.encode("utf-16-le")
        self._block = C.create_string_buffer(len(units).to_bytes(4, "little") + units + b"\0\0")
        self.ptr = C.addressof(self._block) + 4


def bstr_text(ptr):
    """The text of a BSTR made by the server (its byte count precedes it)."""
    if not ptr:
        return ""
    size = C.c_uint32.from_address(ptr - 4).value
    return C.string_at(ptr, size).decode("utf-16-le")


def free_bstr(ptr):
    """Frees a BSTR made by the server: one malloc block that starts 4 bytes before it."""
    if ptr:
        _libc.free(ptr - 4)


def _slot(ptr, index, restype, *argtypes):
    vtable = C.cast(ptr, C.POINTER(C.POINTER(C.c_void_p))).contents
    return C.CFUNCTYPE(restype, C.c_void_p, *argtypes)(vtable[index])


class Unknown:
    """One reference on an interface pointer; release() gives it back."""

    def __init__(self, ptr):
        self.ptr = ptr

    def query(self, iid):
        out = C.c_void_p()
        hr = _slot(self.ptr, 0, HRESULT, C.POINTER(GUID), C.POINTER(C.c_void_p))(self.ptr, C.byref(iid), C.byref(out))
        return hr, out.value

    def add_ref(self):
        return _slot(self.ptr, 1, C.c_uint32)(self.ptr)

    def release(self):
        left = _slot(self.ptr, 2, C.c_uint32)(self.ptr)
        self.ptr = None
        return left


class ClassFactory(Unknown):
    def create_instance(self, iid, outer=None):
        out = C.c_void_p()
        hr = _slot(self.ptr, 3, HRESULT, C.c_void_p, C.POINTER(GUID), C.POINTER(C.c_void_p))(
            self.ptr, outer, C.byref(iid), C.byref(out))
        return hr, out.value

    def lock_server(self, lock):
        return _slot(self.ptr, 4, HRESULT, C.c_int32)(self.ptr, 1 if lock else 0)


class ConvertJ2CB(Unknown):
    """IConvertJ2CB through its vtable: slots 7 Convert, 8 ConversionNeeded, 9 SetCallBack."""

    def convert(self):
        return _slot(self.ptr, 7, HRESULT)(self.ptr)

    def conversion_needed(self, directory):
        """(HRESULT, needed byte)."""
        needed = C.c_byte(-1)
        text = Bstr(directory)
        hr = _slot(self.ptr, 8, HRESULT, C.c_void_p, C.POINTER(C.c_byte))(self.ptr, text.ptr, C.byref(needed))
        return hr, needed.value

    def set_callback(self, callback):
        return _slot(self.ptr, 9, HRESULT, C.c_void_p)(self.ptr, callback.ptr if callback else None)


class Dispatch(Unknown):
    """IDispatch: members found by name (GetIDsOfNames, slot 5) and called through Invoke (slot 6)."""

    def ids_of_names(self, name):
        text = C.create_string_buffer(name.encode("utf-16-le") + b"\0\0")
        names = (C.c_void_p * 1)(C.addressof(text))
        dispid = C.c_int32(0)
        hr = _slot(self.ptr, 5, HRESULT, C.POINTER(GUID), C.c_void_p, C.c_uint32, C.c_uint32, C.POINTER(C.c_int32))(
            self.ptr, C.byref(GUID_NULL), names, 1, 0x409, C.byref(dispid))
        return hr, dispid.value

    def call(self, name, *args):
        """Invokes the member by name; (HRESULT, result VARIANT, EXCEPINFO). Arguments: str (a BSTR),
        Callback or None (an IUnknown)."""
        hr, dispid = self.ids_of_names(name)
        if hr != S_OK:
            return hr, None, None
        keep = []
        variants = (VARIANT * max(1, len(args)))()
        for i, arg in enumerate(reversed(args)):  # arguments go last first
            if isinstance(arg, str):
                keep.append(Bstr(arg))
                variants[i].vt, variants[i].value.ptr = VT_BSTR, keep[-1].ptr
            else:
                variants[i].vt, variants[i].value.ptr = VT_UNKNOWN, arg.ptr if arg else None
        params = DISPPARAMS(variants, None, len(args), 0)
        result, error, arg_error = VARIANT(), EXCEPINFO(), C.c_uint32(0)
        hr = _slot(self.ptr, 6, HRESULT, C.c_int32, C.POINTER(GUID), C.c_uint32, C.c_uint16, C.POINTER(DISPPARAMS),
                   C.POINTER(VARIANT), C.POINTER(EXCEPINFO), C.POINTER(C.c_uint32))(
            self.ptr, dispid, C.byref(GUID_NULL), 0x409, DISPATCH_METHOD, C.byref(params), C.byref(result),
            C.byref(error), C.byref(arg_error))
        return hr, result, error


class Callback:
    """ICallback made in Python: a vtable of the three IUnknown slots and UpdateProgress(double*),
    recording the values it is given. .ptr is the interface pointer; it lives as long as this object."""

    _QueryInterface = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(GUID), C.POINTER(C.c_void_p))
    _Count = C.CFUNCTYPE(C.c_uint32, C.c_void_p)
    _UpdateProgress = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(C.c_double))

    def __init__(self, on_progress=None):
        self.values = []
        self.refs = 1
        self._on_progress = on_progress
        self._functions = (self._QueryInterface(self._query), self._Count(self._add_ref),
                           self._Count(self._release), self._UpdateProgress(self._update))
        self._vtable = (C.c_void_p * 4)(*[C.cast(f, C.c_void_p) for f in self._functions])
        self._object = (C.c_void_p * 1)(C.addressof(self._vtable))
        self.ptr = C.addressof(self._object)

    def _query(self, this, iid, out):
        if not out:
            return E_POINTER
        if iid.contents == IID_IUnknown or iid.contents == IID_ICallback:
            out[0] = self.ptr
            self.refs += 1
            return S_OK
        out[0] = None
        return E_NOINTERFACE

    def _add_ref(self, this):
        self.refs += 1
        return self.refs

    def _release(self, this):
        self.refs -= 1
        return self.refs

    def _update(self, this, percent):
        self.values.append(percent[0])
        if self._on_progress:
            self._on_progress(percent[0])
        return S_OK


class Server:
    """The module, loaded with its exports."""

    def __init__(self, path):
        self.lib = C.CDLL(path)
        self.lib.DllGetClassObject.argtypes = [C.POINTER(GUID), C.POINTER(GUID), C.POINTER(C.c_void_p)]
        self.lib.DllGetClassObject.restype = HRESULT
        for name in ("DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"):
            getattr(self.lib, name).argtypes = []
            getattr(self.lib, name).restype = HRESULT

    def get_class_object(self, clsid=CLSID_ConvertJ2CB, iid=IID_IClassFactory):
        out = C.c_void_p()
        hr = self.lib.DllGetClassObject(C.byref(clsid), C.byref(iid), C.byref(out))
        return hr, out.value

    def can_unload_now(self):
        return self.lib.DllCanUnloadNow()

    def register(self):
        return self.lib.DllRegisterServer()

    def unregister(self):
        return self.lib.DllUnregisterServer()

    def create(self, iid=IID_IConvertJ2CB):
        """A new object asked for iid, as (HRESULT, pointer); the class object is released again."""
        hr, factory = self.get_class_object()
        if hr != S_OK:
            return hr, None
        factory = ClassFactory(factory)
        try:
            return factory.create_instance(iid)
        finally:
            factory.release()


def convert_by_name(server, directory, on_progress=None):
    """ConversionNeeded, SetCallBack and Convert called by name; (HRESULT, needed, progress values,
    description of a failed Convert)."""
    hr, ptr = server.create(IID_IDispatch)
    if hr != S_OK:
        return hr, None, [], ""
    dispatch, callback = Dispatch(ptr), Callback(on_progress)
    try:
        hr, result, _ = dispatch.call("ConversionNeeded", directory)
        if hr != S_OK:
            return hr, None, [], ""
        needed, description = result.value.cVal, ""
        hr, _, error = dispatch.call("SetCallBack", callback)
        if hr == S_OK and needed:
            hr, _, error = dispatch.call("Convert")
            if hr == DISP_E_EXCEPTION:
                hr, description = error.scode, bstr_text(error.bstrDescription)
                for text in (error.bstrSource, error.bstrDescription, error.bstrHelpFile):
                    free_bstr(text)
        return hr, needed, callback.values, description
    finally:
        dispatch.release()


def main(argv):
    if len(argv) < 3:
        print("usage: host.py MODULE DIRECTORY [--register]", file=sys.stderr)
        return 2
    server = Server(argv[1])
    if "--register" in argv[3:]:
        hr = server.register()
        if hr != S_OK:
            print(f"DllRegisterServer failed: 0x{hr & 0xFFFFFFFF:08X}", file=sys.stderr)
            return 1
    hr, needed, _, description = convert_by_name(server, argv[2], lambda v: print(f"progress {v:g}"))
    if hr != S_OK:
        print(f"failed: 0x{hr & 0xFFFFFFFF:08X} {description}", file=sys.stderr)
        return 1
    print("converted" if needed else "nothing to convert")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
