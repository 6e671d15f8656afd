// The simulated engine's parameter interface: the keys and JSON texts listed in docs/sdk.md.
#pragma once

#include "quelvo/rtc_engine.h"

namespace quelvo::sim {

// Declares a parameter interface that is bound by reference to one engine. The engine is only
// named here, because nothing in the class needs its definition.
class SimEngine;

class SimParameters final : public rtc::IRtcEngineParameter {
 public:
  explicit SimParameters(SimEngine& engine) : engine_(engine) {}
  int setBool(const char* key, bool value) override;
  int setInt(const char* key, int value) override;
  int setUInt(const char* key, unsigned int value) override;
  int setString(const char* key, const char* value) override;
  int setObject(const char* key, const char* jsonValue) override;
  int setParameters(const char* jsonText) override;
  int convertPath(const char* filePath, util::IString** converted) override;
  // Objects must come from new: this deletes the object, and the private destructor stops callers
  // from deleting it themselves.
  void release() override { delete this; }

 private:
  ~SimParameters() override = default;
  int unknown(const char* call, const char* key);

  // Not owned, so the engine has to outlive this object.
  SimEngine& engine_;
};

}  // namespace quelvo::sim
