// Reading and making the host key. A new key is written into a file of its
// own, created with O_EXCL and mode 0600 before a byte of the key is
// written, so the key is never readable by others, not even for a moment;
// only then is it linked to the key file's name, so that a node that starts
// beside another never reads half a key, and the one whose link came second
// takes the first one's key.
#include "emulator/terminal/ssh_host_key.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace ventarw::terminal {

namespace {

// Loads the host key from its file or makes a new one, and works out the fingerprint callers
// compare. Both ways give the key as text, which is imported into a libssh key only to check it or
// to hash it. The Key pointer frees libssh's keys on every early return and throw.
struct KeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

Key import(const std::string& text) {
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) return nullptr;
  return Key(key);
}

std::string read_key(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw HostKeyError("cannot read the SSH host key " + file.string());
  // Any group or other bit refuses the file: 0640 leaves 0040 and fails, while 0600 and 0400 leave
  // zero and pass.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw HostKeyError(
        "the SSH host key " + file.string() +
        " can be read or changed by others; make it the owner's alone (chmod 600) or remove it for a new one");
  if (st.st_uid != ::getuid()) throw HostKeyError("the SSH host key " + file.string() + " belongs to another user");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The import is only a check; its key is dropped and the text goes back.
  if (!in || !import(text.str())) throw HostKeyError("the SSH host key " + file.string() + " holds no private key");
  return text.str();
}

std::string make_key(const std::filesystem::path& file) {
  const std::filesystem::path made_file =
      file.string() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  ssh_key made = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &made) != SSH_OK) throw HostKeyError("cannot make an SSH host key");
  Key key(made);
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &text) != SSH_OK)
    throw HostKeyError("cannot make an SSH host key");
  std::string pem(text);
  ssh_string_free_char(text);
  const int fd = ::open(made_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw HostKeyError("cannot write the SSH host key " + file.string() + ": " + std::strerror(errno));
  std::string_view rest = pem;
  bool written = true;
  while (!rest.empty() && written) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    written = n > 0;
    if (written) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  written = ::fsync(fd) == 0 && written;
  ::close(fd);
  std::error_code ignored;
  if (!written) {
    std::filesystem::remove(made_file, ignored);
    throw HostKeyError("cannot write the SSH host key " + file.string());
  }
  const int linked = ::link(made_file.c_str(), file.c_str());
  const int link_error = errno;
  std::filesystem::remove(made_file, ignored);
  if (linked == 0) return pem;
  if (link_error == EEXIST) return read_key(file);  // another node's, made first
  throw HostKeyError("cannot write the SSH host key " + file.string() + ": " + std::strerror(link_error));
}

}  // namespace

std::string host_key(const std::filesystem::path& where) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::is_directory(where, error) ? where / kHostKeyFile : where;
  if (std::filesystem::exists(file, error)) return read_key(file);
  return make_key(file);
}

std::string host_key_fingerprint(const std::string& text) {
  Key key = import(text);
  if (!key) return "";
  ssh_key public_key = nullptr;
  if (ssh_pki_export_privkey_to_pubkey(key.get(), &public_key) != SSH_OK) return "";
  Key pub(public_key);
  unsigned char* hash = nullptr;
  size_t size = 0;
  if (ssh_get_publickey_hash(pub.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &size) != 0) return "";
  char* shown = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, size);
  ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = shown != nullptr ? shown : "";
  ssh_string_free_char(shown);
  return fingerprint;
}

}  // namespace ventarw::terminal
