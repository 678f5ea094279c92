// Classes created by class id from modules in the program folder.
//
// The class registry (com::registryFileName() in the program folder) maps
// each class id to a module file, a shared library beside the program. A
// module exports two entry points with C linkage:
//
//   long DllRegisterServer();
//     writes the module's classes into the registry of the current folder
//     (registerClass with moduleFileOf of one of its own functions); answers
//     0 when done. The updater calls it with the program folder current.
//   void* DllGetClassObject(const char* classId, const char* interfaceId);
//     a new object of the class, as a pointer to the asked interface (which
//     derives from com::Object), or null when the module has no such class
//     or the class lacks that interface.
//
// Modules stay loaded once loaded, so objects can be released at any time.
//
// Failures raise base::RuntimeError with a description naming the class or
// the module:
//   429  the class is not registered, or its module file is missing;
//   48   the module cannot be loaded;
//   453  the module lacks the entry point;
//   430  the module does not create the class with that interface.
#pragma once

#include <QString>
#include <memory>

namespace com {

// Every interface of an outside class derives from Object; releasing the
// object is deleting it.
class Object {
public:
  virtual ~Object() = default;
};

// The folder of the registry (a host path). Until it is set it is the
// current folder of the process at each call.
void setProgramFolder(const QString& hostFolder);
QString programFolder();
// The registry's host path.
QString registryPath();

// Writes (or replaces) the registry line of classId in the registry of the
// program folder, naming the module by its file name when it lies in that
// folder, else by its whole path. Raises 75 when the registry cannot be
// written. The registry is replaced whole through a temporary file.
void registerClass(const QString& classId, const QString& moduleHostPath);
void unregisterClass(const QString& classId);
// The module file registered for classId ("" when none).
QString registeredModule(const QString& classId);

// The host path of the shared library holding the given address (a function
// of the module itself).
QString moduleFileOf(const void* address);

// Loads a module (a host path) and calls its DllRegisterServer; answers its
// result. Raises 48 or 453 as creation does.
long registerServer(const QString& moduleHostPath);

// Creates an object of the class through the asked interface; raises as above.
void* createInstance(const QString& classId, const char* interfaceId);

// The typed form: I names its interface id in I::kInterfaceId.
template <class I>
std::unique_ptr<I> CreateObject(const QString& classId) {
  return std::unique_ptr<I>(static_cast<I*>(createInstance(classId, I::kInterfaceId)));
}

}  // namespace com
