# The Python host against the real module: class object and identity seen from ctypes, whole
# conversions of generated catalogs driven by name through IDispatch and through the vtable with
# progress received in Python, and a failing conversion. Run by ctest with VELD_J2CB_MODULE and
# VELD_MKCATALOG naming the module and the catalog generator.
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host  # noqa: E402

MODULE = os.environ["VELD_J2CB_MODULE"]
MKCATALOG = os.environ["VELD_MKCATALOG"]


def make_catalog(directory, *options):
    subprocess.run([MKCATALOG, directory, "--seed", "7", *options], check=True, stdout=subprocess.DEVNULL)


def dbf_records(path):
    with open(path, "rb") as f:
        return struct.unpack("<I", f.read(8)[4:8])[0]


class HostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="veld-host-")
        os.environ["VELD_REGISTRY"] = os.path.join(cls.scratch.name, "registry.txt")
        cls.server = host.Server(MODULE)
        assert cls.server.register() == host.S_OK

    @classmethod
    def tearDownClass(cls):
        assert cls.server.unregister() == host.S_OK
        cls.scratch.cleanup()

    def directory(self, name):
        path = os.path.join(self.scratch.name, name)
        os.mkdir(path)
        return path

    def test_class_object_identity_and_unloading(self):
        hr, first = self.server.get_class_object()
        self.assertEqual(hr, host.S_OK)
        hr, second = self.server.get_class_object()
        self.assertEqual((hr, second), (host.S_OK, first))
        self.assertEqual(self.server.get_class_object(host.GUID_NULL)[0], host.CLASS_E_CLASSNOTAVAILABLE)
        factory = host.ClassFactory(first)
        self.assertEqual(factory.create_instance(host.IID_IConvertJ2CB, outer=first)[0], host.CLASS_E_NOAGGREGATION)

        hr, ptr = factory.create_instance(host.IID_IConvertJ2CB)
        self.assertEqual(hr, host.S_OK)
        obj = host.ConvertJ2CB(ptr)
        hr, dispatch = obj.query(host.IID_IDispatch)
        self.assertEqual((hr, dispatch), (host.S_OK, ptr))
        self.assertEqual(obj.query(host.IID_IClassFactory), (host.E_NOINTERFACE, None))
        host.Unknown(dispatch).release()
        host.ClassFactory(second).release()
        factory.release()
        self.assertEqual(self.server.can_unload_now(), host.S_FALSE)
        self.assertEqual(obj.release(), 0)
        self.assertEqual(self.server.can_unload_now(), host.S_OK)

    def test_conversion_by_name_reports_progress(self):
        directory = self.directory("by-name")
        make_catalog(directory, "--images", "20000")
        hr, needed, values, _ = host.convert_by_name(self.server, directory)
        self.assertEqual((hr, needed), (host.S_OK, 1))
        self.assertGreater(len(values), 1, "no progress received during the image pass")
        self.assertEqual(values[-1], 100.0)
        rising = values[:-1]
        self.assertTrue(all(0.0 < v <= 1.0 for v in rising), rising)
        self.assertEqual(rising, sorted(rising))
        self.assertTrue(os.path.exists(os.path.join(directory, "ImageCatalog.orig")))
        self.assertEqual(dbf_records(os.path.join(directory, "imageTable.dbf")), 20000)
        self.assertEqual(host.convert_by_name(self.server, directory)[:2], (host.S_OK, 0))
        self.assertEqual(self.server.can_unload_now(), host.S_OK)

    def test_conversion_through_the_vtable(self):
        directory = self.directory("vtable")
        make_catalog(directory, "--images", "50")
        hr, ptr = self.server.create()
        self.assertEqual(hr, host.S_OK)
        obj, callback = host.ConvertJ2CB(ptr), host.Callback()
        self.assertEqual(obj.set_callback(callback), host.S_OK)
        self.assertEqual(obj.set_callback(None), host.S_OK)
        self.assertEqual(obj.conversion_needed(directory), (host.S_OK, 1))
        self.assertEqual(obj.convert(), host.S_OK)
        self.assertEqual(callback.values, [], "no callback set: no calls")
        self.assertEqual(callback.refs, 1)
        self.assertEqual(obj.conversion_needed(directory), (host.S_OK, 0))
        self.assertEqual(obj.release(), 0)

    def test_failed_conversion_by_name(self):
        directory = self.directory("failing")
        make_catalog(directory, "--images", "20", "--duplicate-paths")
        hr, needed, values, description = host.convert_by_name(self.server, directory)
        self.assertEqual(hr, host.hresult(0x80040214))
        self.assertIn("Duplicate image name", description)
        self.assertNotIn(100.0, values)
        self.assertTrue(os.path.exists(os.path.join(directory, "ImageCatalog.mdb")))


if __name__ == "__main__":
    unittest.main()
