// The plug-ins of an installed PostScript printer: the driver's plug-in
// list (an .INI file among its dependent files, section [OEMFiles], keys
// OEMConfigFileN for user-interface plug-ins and OEMDriverFileN for
// rendering plug-ins), and loading each as an in-process server by the
// class identifier of its kind.
#pragma once

#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <string>
#include <vector>

namespace pscore {

// What the printer's driver installation names.
struct DriverFiles {
  std::u16string ppd;                   // pDataFile
  std::u16string plugin_list;           // the .INI dependent file; empty when none
  std::u16string config;                // pConfigFile
  std::vector<std::u16string> ui;       // user-interface plug-ins, in list order
  std::vector<std::u16string> render;   // rendering plug-ins, in list order
};

// Reads the driver's files of an open printer. False with one line in
// *error when the driver cannot be read or names no PPD.
bool ReadDriverFiles(HANDLE printer, DriverFiles* files, std::string* error);

// A loaded plug-in: its module and the object the class factory made,
// held as the first interface version; `V2` gives the second version when
// the object answers it.
template <typename Interface, typename Interface2>
struct Plugin {
  HMODULE module = nullptr;
  Interface* object = nullptr;
  bool version2 = false;
  std::u16string path;
  Interface2* V2() const { return version2 ? static_cast<Interface2*>(object) : nullptr; }
};
using UiPlugin = Plugin<IPrintOemUI, IPrintOemUI2>;
using RenderPlugin = Plugin<IPrintOemPS, IPrintOemPS2>;

// A class factory's object of `clsid` from the module at `path`, asked for
// `iid2` and, failing that, `iid1`. False with one line in *error for a
// missing module, a module without DllGetClassObject, or a server that
// refuses the class or both interfaces; the last error is then the
// loader's for a module not loaded.
bool LoadPlugin(const std::u16string& path, REFCLSID clsid, REFIID iid2, REFIID iid1,
                HMODULE* module, void** object, bool* version2, std::string* error);

template <typename P>
bool LoadPlugins(const std::vector<std::u16string>& paths, REFCLSID clsid, REFIID iid2,
                 REFIID iid1, std::vector<P>* out, std::string* error) {
  for (const std::u16string& path : paths) {
    P plugin;
    plugin.path = path;
    void* object = nullptr;
    if (!LoadPlugin(path, clsid, iid2, iid1, &plugin.module, &object, &plugin.version2, error))
      return false;
    plugin.object = static_cast<decltype(plugin.object)>(object);
    out->push_back(plugin);
  }
  return true;
}

// The error a host is left with when LoadPlugins failed (called at once):
// what the system refused a plug-in (memory, file handles) as that, so
// that the host can say so; anything else as a module not found.
DWORD PluginsError();

template <typename P>
void ReleasePlugins(std::vector<P>* plugins) {
  for (auto it = plugins->rbegin(); it != plugins->rend(); ++it) {
    if (it->object != nullptr) it->object->Release();
    if (it->module != nullptr) FreeLibrary(it->module);
  }
  plugins->clear();
}

std::string Narrow(const std::u16string& text);

}  // namespace pscore
