/*
 * Reads the operator's publish and unpublish commands and carries them out against the store.
 * parse_publish_args turns the command's words into a PublishRequest, and publish_work takes the
 * rest of the listing from the package itself: it reads the file, has the parser of its kind
 * verify it, compares the id inside with the requested one and only then hands a Work to the
 * store. Unpublishing needs just the id. Refusals come back as text, and from publish_work and
 * unpublish_work an empty string means success.
 */
#include "publish.h"

#include <charconv>

#include "skins/keyboard_package.h"
#include "skins/package_codec.h"
#include "skins/package_key.h"
#include "skins/skin_package.h"
#include "util/atomic_file.h"
#include "validate.h"

namespace pawvella::server {

namespace {

// The texts of a listed work, in characters, as the skin packages have them.
constexpr size_t kMaxListedNameChars = 32;
constexpr size_t kMaxListedDescriptionChars = 200;
// Measured in bytes, unlike the two limits above, which count characters.
constexpr size_t kMaxCoverBytes = 512;

// The cover as the app will load it: an https address, or a path under the API base.
bool is_cover(std::string_view cover) {
  // No cover is allowed. Returning here also keeps front() below off an empty string.
  if (cover.empty()) return true;
  if (cover.size() > kMaxCoverBytes) return false;
  if (cover.rfind("https://", 0) == 0) return cover.size() > 8;
  // URL parsers read "//host/x" as an address on another host, and many treat a backslash as a
  // slash, so either form could lead away from the API base.
  return cover.front() == '/' && cover.rfind("//", 0) != 0 && cover.find('\\') == std::string_view::npos;
}

}  // namespace

// Walks the words once, then checks the result. A repeated option keeps its last value, and an
// option left out keeps the default from PublishRequest.
std::variant<PublishRequest, std::string> parse_publish_args(bool unpublish, const std::vector<std::string>& args) {
  PublishRequest r;
  r.unpublish = unpublish;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--featured") {
      r.featured = true;
      continue;
    }
    // The word after an option is taken as its value whatever it looks like: "--slug --featured"
    // sets the slug to "--featured" and leaves the flag off.
    if (i + 1 >= args.size()) return name + " needs a value";
    const std::string& value = args[++i];
    if (name == "--database") {
      r.database = value;
    } else if (name == "--kind") {
      r.kind = value;
    } else if (name == "--id") {
      r.work_id = value;
    } else if (name == "--slug") {
      r.slug = value;
    } else if (name == "--package") {
      r.package_path = value;
    } else if (name == "--author") {
      r.author_email = value;
    } else if (name == "--cover") {
      r.cover = value;
    } else if (name == "--skin-public-key") {
      r.public_key_hex = value;
    } else if (name == "--price") {
      // from_chars takes no sign, space or base prefix for an unsigned number. "12x" stops with
      // ptr at the x, and a number too large for uint64_t sets ec, so both are refused.
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), r.price);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
        return "--price must be a whole number of stars";
      }
    } else {
      return "unknown option " + name;
    }
  }
  // Checked before the split below, as both commands need an id. For unpublish the remaining
  // options are accepted but not checked.
  if (!is_work_id(r.work_id)) return "--id must be 1 to 64 of A-Z, a-z, 0-9, _ and -";
  if (unpublish) return r;
  if (r.kind != "skin" && r.kind != "keyboard") return "--kind must be skin or keyboard";
  if (r.package_path.empty()) return "--package is required";
  // Filled in before the length check, so the check covers the slug that will be stored.
  if (r.slug.empty()) r.slug = r.work_id;
  if (!is_valid_utf8(r.slug) || count_chars(r.slug) > 64) return "--slug must be at most 64 characters";
  if (!is_cover(r.cover)) return "--cover must be an https address or a path starting with /, at most 512 bytes";
  return r;
}

std::string publish_help_text() {
  return "Operator commands (run on the server host; packages are signed elsewhere):\n"
         "  pawvella-server publish-work --kind skin|keyboard --id ID --package FILE [--price STARS]\n"
         "      [--slug SLUG] [--author EMAIL] [--cover URL] [--featured] [--database FILE|postgres:CONNINFO]\n"
         "      [--skin-public-key HEX]\n"
         "  pawvella-server unpublish-work --id ID [--database FILE|postgres:CONNINFO]\n";
}

// Fills a Work from two sources: id, slug, kind, price, cover and featured flag from the request,
// texts and version from the verified package. The store is written only in the last step, so an
// earlier refusal leaves it unchanged.
std::string publish_work(Store& store, const PublishRequest& r, uint64_t now) {
  // Anything but "skin" is handled as a keyboard here and below; parse_publish_args lets only
  // those two kinds through.
  const size_t limit = r.kind == "skin" ? kMaxSkinFileBytes : kMaxKeyboardFileBytes;
  const auto file = read_file(r.package_path, limit);
  if (!file) return "cannot read the package " + r.package_path + " (or it is larger than " + std::to_string(limit) + " bytes)";
  const std::string key = r.public_key_hex.empty() ? kPackagePublicKeyHex : r.public_key_hex;
  Work w;
  w.id = r.work_id;
  w.slug = r.slug;
  w.kind = r.kind;
  w.price_stars = r.price;
  w.cover_url = r.cover;
  w.is_featured = r.featured;
  if (r.kind == "skin") {
    auto parsed = parse_skin_package(*file, key);
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const auto& p = std::get<VerifiedSkinPackage>(parsed);
    if (!p.is_marketplace) return "a market skin must be a signed v3 package";
    // The id inside the package must equal --id, so a mistyped id cannot list the package under
    // another work.
    if (p.payload.marketplace_skin_id != r.work_id) return "the package's marketplaceSkinId is not " + r.work_id;
    w.name = p.payload.name;
    w.description = p.payload.description;
    w.species = p.payload.species;
    w.allow_remix = p.payload.allow_remix;
    // The version comes from the package and no option overrides it. Publishing changed content
    // therefore takes a package built with a higher version.
    w.skin_version = p.payload.skin_version;
  } else {
    auto parsed = parse_keyboard_package(*file, key);
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const auto& p = std::get<ParsedKeyboardPackage>(parsed);
    if (p.schema_version != 3) return "a market keyboard must be a signed v3 package";
    if (p.payload.marketplace_id != r.work_id) return "the package's marketplaceId is not " + r.work_id;
    // A keyboard is listed beside skins: the same limits hold for its texts.
    if (count_chars(p.payload.name) > kMaxListedNameChars) {
      return "a keyboard's name must be at most " + std::to_string(kMaxListedNameChars) + " characters";
    }
    if (count_chars(p.payload.description) > kMaxListedDescriptionChars) {
      return "a keyboard's description must be at most " + std::to_string(kMaxListedDescriptionChars) + " characters";
    }
    w.name = p.payload.name;
    w.description = p.payload.description;
    w.allow_remix = p.payload.allow_remix;
    w.skin_version = p.payload.keyboard_version;
  }
  // With exceptions turned off, a parse failure yields a discarded value, tested on the next line.
  const auto envelope = nlohmann::json::parse(*file, nullptr, false);
  if (envelope.is_discarded()) return "the package is not JSON";
  // Stored as re-serialized JSON, not the file's own bytes: whitespace is dropped and object keys
  // come out sorted.
  w.envelope = envelope.dump();
  if (!r.author_email.empty()) {
    const auto email = normalize_email(r.author_email);
    // A malformed address and an unknown one end in the same refusal. The work is never stored
    // without the author that was asked for.
    const auto author = email ? store.account_by_email(*email) : std::nullopt;
    if (!author) return "no account has the e-mail " + r.author_email;
    w.author_id = author->id;
  }
  switch (store.publish_work(w, now)) {
    case PublishResult::kStored:
      return {};
    case PublishResult::kNotRising:
      return "version " + std::to_string(w.skin_version) + " is not above the published one";
    case PublishResult::kKindChanged:
      return "work " + w.id + " is published as another kind";
    // Leaves the switch for the general message at the end.
    case PublishResult::kFailed:
      break;
  }
  return "cannot store the work";
}

// Clears the work's published flag by id; the kind and the package are not needed.
std::string unpublish_work(Store& store, const std::string& work_id) {
  return store.set_work_published(work_id, false) ? std::string() : "no work has the id " + work_id;
}

}  // namespace pawvella::server
