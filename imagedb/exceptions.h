// The exceptions of the image database: VELD_IDBException (a text, code -1) and CB_Exception (a
// text and the engine result that caused it). Both are created with new, thrown as pointers and
// deleted by the catcher; constructing one clears the context's error code and releases its locks.
#pragma once

#include <exception>
#include <string>

struct CODE4;

namespace VELD_IDB {

// Source-file text carried by every CB_Exception raised by the catalog tables.
inline constexpr const char* kTablesSource = ".\\Tables";

class VELD_IDBException : public std::exception {
 public:
  // Clears the context's error code (error4set 0), releases every lock held through it
  // (code4unlock) and leaves the error code 0, then keeps message. A null context is allowed.
  VELD_IDBException(const std::string& message, CODE4* context);
  ~VELD_IDBException() override;

  virtual std::string message() const;
  virtual int code() const;

 protected:
  std::string message_;
};

class CB_Exception : public VELD_IDBException {
 public:
  // "Engine Error" + " " + result + " " + sourceFile + " " + line, e.g. "Engine Error 20 .\Tables 2508".
  CB_Exception(const char* sourceFile, int line, CODE4* context, int result);
  // message followed directly by result, e.g. "Duplicate image name20".
  CB_Exception(const std::string& message, CODE4* context, int result);

  int code() const override;

 private:
  int code_;
};

}  // namespace VELD_IDB
