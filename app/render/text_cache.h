#pragma once
// Text labels rendered by SDL2_ttf into OpenGL textures, cached by (text, size, weight).
//
// Glyphs are rendered white and tinted when drawn, so colour is not part of the key. Sizes
// above 32 px are rounded to steps of 4 px and the quad is scaled to the asked size, so a
// label that pulses in size does not fill the cache. Least recently drawn labels are evicted
// once the cache holds too many entries or texels; labels drawn this frame are kept.
// Needs the renderer's GL context current for its whole life.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;

namespace fe {

/// One cached label texture (white glyphs in its alpha channel).
struct TextTexture {
  unsigned texture = 0;     ///< GL texture name; 0 when the text cannot be rendered
  glm::ivec2 size{0};       ///< pixels at `renderPx`
  int renderPx = 0;         ///< the font size it was rendered at
  uint64_t serial = 0;      ///< which upload made it: unlike a GL name, never reused for other text
  uint64_t lastUsedFrame = 0;
};

/// Which font a label is drawn in. Icon labels hold code points of the icon font
/// (MaterialIcons-Regular), whose glyphs sit in the private-use area.
enum class Face { Regular, Bold, Icon };

/// The icon font's file name, looked for beside the text fonts first.
inline constexpr const char* kIconFontFile = "MaterialIcons-Regular.ttf";

/// Limits of the cache.
struct TextCacheLimits {
  size_t maxEntries = 384;            ///< labels kept
  size_t maxTexels = 8u << 20;        ///< summed texture area kept
};

class TextCache {
 public:
  /// Loads DejaVuSans and DejaVuSans-Bold from `fontDir`; `error` says why on failure. The icon
  /// font comes from `fontDir` or the system's icon font folder; without it the cache still
  /// works and icon labels draw nothing (logged once).
  static std::unique_ptr<TextCache> Create(const std::string& fontDir, TextCacheLimits limits,
                                           std::string* error);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  /// The texture of `text` at `fontPx`; nullptr for empty or unrenderable text.
  /// `align` matters only for multi-line text (-1 left, 0 centre, 1 right).
  const TextTexture* Get(std::string_view text, float fontPx, Face face, int align = 0);
  const TextTexture* Get(std::string_view text, float fontPx, bool bold, int align = 0) {
    return Get(text, fontPx, bold ? Face::Bold : Face::Regular, align);
  }
  /// True when the icon font was found.
  bool HasIcons() const { return icons_ != nullptr; }
  /// Starts a new frame for the recently-used bookkeeping.
  void NextFrame() { ++frame_; }

  /// The DejaVu fonts folder: share/shopgame/fonts beside an installed program first, then the
  /// folder it was built with, then the usual system folders; the built-with one when none has
  /// the fonts (so the error names it).
  static std::string DefaultFontDir();
  /// Font size actually rendered for an asked size.
  static int RenderPx(float fontPx);

  size_t EntryCount() const { return entries_.size(); }   ///< labels cached now
  size_t TexelCount() const { return texels_; }            ///< summed texture area now
  uint64_t UploadCount() const { return uploads_; }        ///< textures made since creation

 private:
  struct Key {
    std::string text;
    int px;
    int flags;
  };
  struct KeyView {
    std::string_view text;
    int px;
    int flags;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& k) const { return (*this)(KeyView{k.text, k.px, k.flags}); }
    size_t operator()(const KeyView& k) const;
  };
  struct KeyEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.px == b.px && a.flags == b.flags && std::string_view(a.text) == b.text;
    }
  };

  TextCache() = default;
  TextTexture Render(std::string_view text, int px, Face face, int align);
  void EvictFor(size_t incomingTexels);

  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  TTF_Font* icons_ = nullptr;
  bool ttfInit_ = false;
  int maxTextureSize_ = 4096;
  TextCacheLimits limits_;
  std::unordered_map<Key, TextTexture, KeyHash, KeyEq> entries_;
  size_t texels_ = 0;
  uint64_t frame_ = 1;
  uint64_t uploads_ = 0;
};

}  // namespace fe
