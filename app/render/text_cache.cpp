/*
 * Turns strings into GL textures with SDL_ttf and keeps them for reuse within limits on entries
 * and texels. Create opens the fonts and reads the largest texture size; Get looks a text up by
 * its rounded size and flags, and on a miss has Render draw and upload it, then EvictFor make room
 * by dropping what was unused longest. texels_ tracks the area held, and frame_ decides what may
 * be dropped. Create, Get and the destructor make GL calls, so they need the context current.
 */
#include "render/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef SHOPGAME_FONT_DIR
#define SHOPGAME_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
#ifndef SHOPGAME_ICON_FONT_DIR
#define SHOPGAME_ICON_FONT_DIR "/usr/share/fonts/truetype/material-design-icons-iconfont"
#endif

namespace fe {
namespace {

constexpr int kMinPx = 4;
constexpr int kMaxPx = 400;

}  // namespace

size_t TextCache::KeyHash::operator()(const KeyView& k) const {
  size_t h = std::hash<std::string_view>{}(k.text);
  h ^= size_t(k.px) * 0x9E3779B97F4A7C15ull + size_t(k.flags) + (h << 6) + (h >> 2);
  return h;
}

std::unique_ptr<TextCache> TextCache::Create(const std::string& fontDir, TextCacheLimits limits,
                                             std::string* error) {
  std::unique_ptr<TextCache> cache(new TextCache());
  cache->limits_ = limits;
  if (TTF_Init() != 0) {
    if (error) *error = std::string("SDL_ttf could not start: ") + TTF_GetError();
    return nullptr;
  }
  // Set only once TTF_Init has succeeded, so the destructor, which also runs on the early returns
  // below, calls TTF_Quit just when it is due.
  cache->ttfInit_ = true;
  const std::string regular = fontDir + "/DejaVuSans.ttf";
  const std::string bold = fontDir + "/DejaVuSans-Bold.ttf";
  cache->regular_ = TTF_OpenFont(regular.c_str(), 32);
  cache->bold_ = TTF_OpenFont(bold.c_str(), 32);
  if (!cache->regular_ || !cache->bold_) {
    if (error) {
      *error = "cannot open the HUD font " + (cache->regular_ ? bold : regular) + ": " +
               TTF_GetError();
    }
    return nullptr;
  }
  // The caller's directory is tried before the icon font's own. Without this font the cache still
  // works, but icon text gets no texture.
  for (const std::string& dir : {fontDir, std::string(SHOPGAME_ICON_FONT_DIR)}) {
    const std::string path = dir + "/" + kIconFontFile;
    if (std::filesystem::exists(path) && (cache->icons_ = TTF_OpenFont(path.c_str(), 32))) break;
  }
  if (!cache->icons_) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "no icon font (%s in %s or %s): buttons show their labels only",
                kIconFontFile, fontDir.c_str(), SHOPGAME_ICON_FONT_DIR);
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (maxSize > 0) cache->maxTextureSize_ = maxSize;
  return cache;
}

TextCache::~TextCache() {
  for (auto& [key, entry] : entries_) {
    if (entry.texture) glDeleteTextures(1, &entry.texture);
  }
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
  if (icons_) TTF_CloseFont(icons_);
  if (ttfInit_) TTF_Quit();
}

std::string TextCache::DefaultFontDir() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // A program at /opt/shop/bin/game looks in /opt/shop/share/shopgame/fonts, before the system
  // directories. If the link cannot be read, this candidate is left out.
  if (!ec) candidates.push_back((exe.parent_path() / ".." / "share" / "shopgame" / "fonts").lexically_normal());
  for (const char* dir : {SHOPGAME_FONT_DIR, "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                          "/usr/local/share/fonts/dejavu"})
    candidates.emplace_back(dir);
  for (const fs::path& dir : candidates) {
    if (fs::exists(dir / "DejaVuSans.ttf", ec) && fs::exists(dir / "DejaVuSans-Bold.ttf", ec)) return dir.string();
  }
  // Returned even though no candidate held both fonts; Create then fails and names the font it
  // could not open.
  return SHOPGAME_FONT_DIR;
}

int TextCache::RenderPx(float fontPx) {
  if (!std::isfinite(fontPx)) return 32;
  int px = std::clamp(int(std::lround(fontPx)), kMinPx, kMaxPx);
  // Above 32 px, sizes snap to multiples of four, so a label that changes size gradually shares
  // textures: 33 becomes 32, and 34 to 37 become 36.
  if (px > 32) px = (px + 2) / 4 * 4;
  return px;
}

const TextTexture* TextCache::Get(std::string_view text, float fontPx, Face face, int align) {
  if (text.empty()) return nullptr;
  const int px = RenderPx(fontPx);
  const bool multiLine = text.find('\n') != std::string_view::npos;
  // Alignment changes the picture only when there are several lines, so a single line adds 0 and
  // shares one texture for every alignment. For several lines, left, centre and right add 4, 8 and
  // 12, above the bits of the face.
  const int flags = int(face) | (multiLine ? (std::clamp(align, -1, 1) + 2) << 2 : 0);
  auto it = entries_.find(KeyView{text, px, flags});
  if (it == entries_.end()) {
    TextTexture made = Render(text, px, face, align);
    const size_t area = size_t(made.size.x) * size_t(made.size.y);
    EvictFor(area);
    texels_ += area;
    // A failed render is stored too, without a texture, so it is not retried and logged on each
    // call; Get returns null for it while the entry lasts.
    it = entries_.emplace(Key{std::string(text), px, flags}, made).first;
  }
  it->second.lastUsedFrame = frame_;
  return it->second.texture ? &it->second : nullptr;
}

TextTexture TextCache::Render(std::string_view text, int px, Face face, int align) {
  TextTexture out;
  out.renderPx = px;
  TTF_Font* font = face == Face::Icon ? icons_ : face == Face::Bold ? bold_ : regular_;
  if (!font) return out;  // no icon font: warned once at start
  if (TTF_SetFontSize(font, px) != 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "text size %d px rejected: %s", px, TTF_GetError());
    return out;
  }
  const std::string str(text);  // SDL_ttf wants a terminated string
  // Measure first: a runaway label must not ask for a surface of gigabytes.
  int widest = 0, lines = 0;
  // The test is <= so that a trailing newline counts as one more, empty line: "a\n" gives two
  // lines, as begin goes 0, 2, 3. Empty lines add height but no width.
  for (size_t begin = 0; begin <= str.size(); ++lines) {
    const size_t end = std::min(str.find('\n', begin), str.size());
    int w = 0, h = 0;
    if (end > begin && TTF_SizeUTF8(font, str.substr(begin, end - begin).c_str(), &w, &h) == 0) {
      widest = std::max(widest, w);
    }
    begin = end + 1;
  }
  if (widest > maxTextureSize_ || lines * TTF_FontLineSkip(font) > maxTextureSize_) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "text \"%.40s...\" is too large to draw at %d px",
                str.c_str(), px);
    return out;
  }
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (lines > 1) {
    TTF_SetFontWrappedAlign(font, align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, str.c_str(), white, 0);
  } else {
    surface = TTF_RenderUTF8_Blended(font, str.c_str(), white);
  }
  if (!surface) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "cannot render text \"%.40s\": %s", str.c_str(),
                TTF_GetError());
    return out;
  }
  // On a little-endian machine this format lies in memory as R, G, B, A bytes, which is the order
  // the GL_RGBA upload below reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surface);
  if (!rgba) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "cannot convert text surface: %s", SDL_GetError());
    return out;
  }
  if (rgba->w <= 0 || rgba->h <= 0 || rgba->w > maxTextureSize_ || rgba->h > maxTextureSize_) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "text \"%.40s\" is %dx%d px, too large to draw",
                str.c_str(), rgba->w, rgba->h);
    SDL_FreeSurface(rgba);
    return out;
  }
  glGenTextures(1, &out.texture);
  glBindTexture(GL_TEXTURE_2D, out.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Surface rows may be padded, so GL is told the real row length in pixels, four bytes each. It
  // is set back to 0 after the upload because it would skew later ones in this context.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  SDL_LockSurface(rgba);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  SDL_UnlockSurface(rgba);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  out.size = {rgba->w, rgba->h};
  SDL_FreeSurface(rgba);
  // Only a successful upload takes a new number. It tells textures apart even when GL hands out a
  // deleted texture's name again.
  out.serial = ++uploads_;
  return out;
}

void TextCache::EvictFor(size_t incomingTexels) {
  // The 1 stands for the entry about to be added: with a limit of 2 and 2 held, one goes. A text
  // larger than the whole texel limit empties the cache at most, and is still added.
  while (!entries_.empty() && (entries_.size() + 1 > limits_.maxEntries ||
                               texels_ + incomingTexels > limits_.maxTexels)) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Entries used in the current frame are passed over, so a texture Get has already returned
      // this frame is not deleted by a later miss.
      if (it->second.lastUsedFrame < frame_ &&
          (oldest == entries_.end() || it->second.lastUsedFrame < oldest->second.lastUsedFrame)) {
        oldest = it;
      }
    }
    if (oldest == entries_.end()) return;  // everything is on screen now: grow for a while
    texels_ -= size_t(oldest->second.size.x) * size_t(oldest->second.size.y);
    if (oldest->second.texture) glDeleteTextures(1, &oldest->second.texture);
    entries_.erase(oldest);
  }
}

}  // namespace fe
