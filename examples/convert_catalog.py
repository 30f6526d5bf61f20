#!/usr/bin/env python3
# A host program of the VELD_J2CB server, in Python with ctypes only: it loads the module, creates
# a ConvertJ2CB object through the module's class object, asks whether a directory needs a
# conversion, converts it and prints the progress it is given through an ICallback it implements.
# The calls go through the object's vtable, so no registration is needed.
#
#   python3 convert_catalog.py [--module PATH] DIR
#
# PATH defaults to $VELD_J2CB_MODULE, else libVELD_J2CB.so.1 as installed (found by the loader).
# Exit status: 0 converted or nothing to convert, 1 failure, 2 usage error.
import ctypes as C
import os
import sys

HRESULT = C.c_int32
S_OK = 0


class GUID(C.Structure):
    _fields_ = [("Data1", C.c_uint32), ("Data2", C.c_uint16), ("Data3", C.c_uint16), ("Data4", C.c_ubyte * 8)]

    @classmethod
    def parse(cls, text):
        h = text.strip("{}").replace("-", "")
        return cls(int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16), (C.c_ubyte * 8)(*bytes.fromhex(h[16:])))


IID_IUnknown = GUID.parse("{00000000-0000-0000-C000-000000000046}")
IID_IClassFactory = GUID.parse("{00000001-0000-0000-C000-000000000046}")
IID_IConvertJ2CB = GUID.parse("{0CA70A11-E1EE-4B43-84FD-68FF1E3822A4}")
IID_ICallback = GUID.parse("{035557D7-1BB7-4DC7-8F2A-1D7401B02EF6}")
CLSID_ConvertJ2CB = GUID.parse("{84523918-F531-450B-BAEF-1FC7C55A3C82}")
E_NOINTERFACE = C.c_int32(0x80004002).value


def method(ptr, slot, *argtypes):
    """The function in the given vtable slot of an interface pointer, bound to it."""
    vtable = C.cast(ptr, C.POINTER(C.POINTER(C.c_void_p))).contents
    function = C.CFUNCTYPE(HRESULT, C.c_void_p, *argtypes)(vtable[slot])
    return lambda *args: function(ptr, *args)


def bstr(text):
    """A BSTR for an argument: a 4-byte byte count, then UTF-16 text and a NUL; (buffer, pointer)."""
    units = text.encode("utf-16-le")
    block = C.create_string_buffer(len(units).to_bytes(4, "little") + units + b"\0\0")
    return block, C.addressof(block) + 4


class Progress:
    """An ICallback: the three IUnknown slots and UpdateProgress(double*), which prints the percentage."""

    def __init__(self):
        query = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(GUID), C.POINTER(C.c_void_p))(self._query)
        count = C.CFUNCTYPE(C.c_uint32, C.c_void_p)(lambda this: 1)
        update = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(C.c_double))(self._update)
        self._keep = (query, count, update)
        self._vtable = (C.c_void_p * 4)(*[C.cast(f, C.c_void_p) for f in (query, count, count, update)])
        self._object = (C.c_void_p * 1)(C.addressof(self._vtable))
        self.ptr = C.addressof(self._object)
        self.last = -1

    def _query(self, this, iid, out):
        if bytes(iid.contents) in (bytes(IID_IUnknown), bytes(IID_ICallback)):
            out[0] = self.ptr
            return S_OK
        out[0] = None
        return E_NOINTERFACE

    def _update(self, this, percent):
        if int(percent[0]) // 10 != self.last // 10:
            self.last = int(percent[0])
            print(f"{self.last:3d} %", flush=True)
        return S_OK


def convert(module_path, directory):
    module = C.CDLL(module_path)
    module.DllGetClassObject.argtypes = [C.POINTER(GUID), C.POINTER(GUID), C.POINTER(C.c_void_p)]
    module.DllGetClassObject.restype = HRESULT
    factory, converter = C.c_void_p(), C.c_void_p()
    hr = module.DllGetClassObject(C.byref(CLSID_ConvertJ2CB), C.byref(IID_IClassFactory), C.byref(factory))
    if hr == S_OK:  # IClassFactory::CreateInstance is slot 3, Release slot 2
        hr = method(factory, 3, C.c_void_p, C.POINTER(GUID), C.POINTER(C.c_void_p))(
            None, C.byref(IID_IConvertJ2CB), C.byref(converter))
        method(factory, 2)()
    if hr != S_OK:
        return hr, "the converter cannot be created"
    try:  # IConvertJ2CB: 7 Convert, 8 ConversionNeeded, 9 SetCallBack
        needed = C.c_byte(0)
        _, text = bstr(directory)
        hr = method(converter, 8, C.c_void_p, C.POINTER(C.c_byte))(text, C.byref(needed))
        if hr != S_OK or not needed.value:
            return hr, "ConversionNeeded failed" if hr != S_OK else "nothing to convert"
        progress = Progress()
        method(converter, 9, C.c_void_p)(progress.ptr)
        hr = method(converter, 7)()
        method(converter, 9, C.c_void_p)(None)
        return hr, "converted" if hr == S_OK else "the conversion failed; the directory is as it was"
    finally:
        method(converter, 2)()


def main(argv):
    args, module = argv[1:], os.environ.get("VELD_J2CB_MODULE", "libVELD_J2CB.so.1")
    if len(args) == 3 and args[0] == "--module":
        module, args = args[1], args[2:]
    if len(args) != 1 or args[0].startswith("-"):
        print("usage: convert_catalog.py [--module PATH] DIR", file=sys.stderr)
        return 2
    if not os.path.isdir(args[0]):
        print(f"convert_catalog.py: {args[0]}: not a directory", file=sys.stderr)
        return 1
    try:
        hr, what = convert(module, args[0])
    except OSError as e:
        print(f"convert_catalog.py: {module}: {e}", file=sys.stderr)
        return 1
    if hr != S_OK:
        print(f"convert_catalog.py: {args[0]}: {what} (0x{hr & 0xFFFFFFFF:08X})", file=sys.stderr)
        return 1
    print(f"{args[0]}: {what}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
