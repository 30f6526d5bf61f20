// Construction of the image database's exceptions: the effect on the engine context and the texts
// of both CB_Exception forms.
#include "imagedb/exceptions.h"

#include "engine/engine.h"

namespace VELD_IDB {

VELD_IDBException::VELD_IDBException(const std::string& message, CODE4* context) {
  if (context != nullptr) {
    error4set(context, 0);
    code4unlock(context);
    // Releasing the locks writes what they held back; a failure there (a full disk) must not leave
    // the context refusing the next operation.
    error4set(context, 0);
  }
  message_ = message;
}

VELD_IDBException::~VELD_IDBException() = default;

std::string VELD_IDBException::message() const { return message_; }

int VELD_IDBException::code() const { return -1; }

CB_Exception::CB_Exception(const char* sourceFile, int line, CODE4* context, int result)
    : VELD_IDBException("Engine Error", context), code_(result) {
  message_ += " " + std::to_string(result) + " " + (sourceFile != nullptr ? sourceFile : "") + " " +
              std::to_string(line);
}

CB_Exception::CB_Exception(const std::string& message, CODE4* context, int result)
    : VELD_IDBException(message, context), code_(result) {
  message_ += std::to_string(result);
}

int CB_Exception::code() const { return code_; }

}  // namespace VELD_IDB
