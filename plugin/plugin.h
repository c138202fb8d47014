// Plugin: the base of every plug-in object, one per slot. One virtual method
// per host event with its default answer, the slot handle, the language flag,
// the list of users present, and one Vn member per host function that passes
// the slot handle for the caller.
#pragma once

#include "host/ventarw.h"
#include "platform/winapi.h"
#include "plugin/connect_list.h"

#include <cstdint>

class Plugin {
 public:
  explicit Plugin(LPSLOT h);
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  virtual ~Plugin();
  virtual void InitLanguage() {}
  virtual char* Title() { return nullptr; }
  virtual char* DLLName();
  virtual char* DestName();
  virtual void DLLArgs(char* dest) { dest[0] = '\0'; }
  virtual std::uint16_t Type() = 0;
  virtual std::uint16_t Process() { return 0; }
  virtual std::uint16_t Dialog(std::uint16_t /*result*/) { return 2; }
  virtual std::int16_t CorvexData(void* /*data*/, std::int16_t /*more*/) { return 0; }
  virtual std::uint16_t Mouse(std::uint8_t /*code*/, std::uint16_t /*x*/, std::uint16_t /*y*/) { return 1; }
  virtual std::uint16_t Button(std::uint16_t /*id*/) { return 1; }
  virtual std::uint32_t DLLSize();
  virtual std::int16_t NextDLL(char* /*name*/, std::uint16_t /*limit*/, char* /*dest*/, std::uint16_t /*dlim*/) {
    return 0;
  }
  virtual std::uint16_t CheckDLL(std::uint32_t curOS, VS_FIXEDFILEINFO* info, char* company, char* intern, char* ver,
                                 char* descript);
  virtual std::uint16_t Command(std::uint8_t* /*cmd*/, std::uint16_t /*len*/) { return 2; }
  virtual std::uint16_t Broadcast(std::uint8_t* data, std::uint16_t len);
  virtual std::uint16_t Receive(std::uint8_t* /*data*/, std::uint16_t /*len*/, std::uint32_t /*sender*/) { return 1; }
  virtual void Activate(std::int16_t /*active*/) {}
  virtual void Paint(HDC /*dc*/, std::int16_t /*erase*/, RECT& /*rect*/) {}
  virtual void Resize(std::uint16_t /*width*/, std::uint16_t /*height*/) {}

  // The host functions that take the slot handle, as members that pass SlotH.
#define VN_MEMBER_SLOT(result, name, member, ...) \
  VN_T_##result member(VN_LIST(VN_PARAM, __VA_ARGS__)) { return name(SlotH VN_TAIL(VN_ARG, __VA_ARGS__)); }
#define VN_MEMBER_FREE(result, name, member, ...)
#define VN_MEMBER(form, result, name, member, ...) VN_CAT(VN_MEMBER_, form)(result, name, member, __VA_ARGS__)
  VENTARW_HOST_API(VN_MEMBER)
#undef VN_MEMBER
#undef VN_MEMBER_FREE
#undef VN_MEMBER_SLOT

  const ConnectionList& connections() const { return ConnectList; }

 protected:
  std::int16_t MultiLingual;
  ConnectionList ConnectList;
  LPSLOT SlotH;

 private:
  // Each takes the message after its kind byte and the number of bytes left.
  void _broadAllHere(const std::uint8_t* data, std::uint16_t left);
  void _broadEnter(const std::uint8_t* data, std::uint16_t left);
  void _broadLeave(const std::uint8_t* data, std::uint16_t left);
};
