// Stored bakes: a world's tiles written out as baked (the tile cache's layers and the navigation
// mesh tiles built from them), and read back by a later Build. Each tile column carries a key of
// what its bake read (the boxes reaching into it and the settings), so a scene whose geometry
// changed in one corner loads the rest and bakes that corner.
//
// Layout (host byte order; every build of the game is little-endian):
//   8 bytes  magic, with the format's version
//   u64      checksum of everything after it
//   u64      grid key (settings, world bounds, tile grid, Detour's data versions)
//   u32      tile columns, then per column:
//            i32 x, i32 z, u64 key, u32 layers, per layer (u32 size, bytes),
//            u32 mesh tiles, per mesh tile (u32 size, bytes)
#include <fstream>

#include "nav/nav_world_impl.h"

namespace eng::nav {

namespace {

constexpr char kMagic[8] = {'N', 'A', 'V', 'T', 'I', 'L', 'E', '2'};
constexpr std::uint64_t kHashStart = 14695981039346656037ull;

// FNV-1a over raw bytes: floats are keyed bit for bit, as the bake reads them.
std::uint64_t Hash(const void* data, std::size_t size, std::uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
// The file's checksum, eight bytes a step: a load reads a few hundred kilobytes.
std::uint64_t Checksum(const std::uint8_t* p, std::size_t size) {
  std::uint64_t h = kHashStart;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  return Hash(p + i, size - i, h);
}
template <class T>
std::uint64_t HashValue(const T& v, std::uint64_t h) {
  return Hash(&v, sizeof v, h);
}
std::uint64_t HashBox(const NavBox& b, std::uint64_t h) {
  h = HashValue(b.center, h);
  h = HashValue(b.halfExtents, h);
  return HashValue(b.yawDegrees, h);
}

void Put(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}
template <class T>
void PutValue(std::vector<std::uint8_t>& out, T v) {
  Put(out, &v, sizeof v);
}

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool ok = true;
  template <class T>
  T Value() {
    T v{};
    if (!ok || bytes.size() - at < sizeof v) {
      ok = false;
      return v;
    }
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::span<const std::uint8_t> Bytes(std::uint32_t size) {
    if (!ok || bytes.size() - at < size) {
      ok = false;
      return {};
    }
    const auto span = bytes.subspan(at, size);
    at += size;
    return span;
  }
};

}  // namespace

std::uint64_t NavWorld::Impl::GridKey() const {
  std::uint64_t h = Hash(kMagic, sizeof kMagic, kHashStart);
  const NavBuildSettings& s = settings;
  for (float v : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope})
    h = HashValue(v, h);
  for (int v : {s.tileSizeCells, tilesX, tilesZ, walkableHeight, walkableClimb, walkableRadius,
                static_cast<int>(DT_NAVMESH_VERSION), static_cast<int>(DT_TILECACHE_VERSION), kMaxLayersPerTile})
    h = HashValue(v, h);
  h = HashValue(worldMin, h);
  return HashValue(worldMax, h);
}

// The boxes a tile column's bake reads: those whose bounds reach into the tile with its border.
std::uint64_t NavWorld::Impl::TileKey(int tx, int tz) const {
  float bmin[3], bmax[3];
  TileBounds(tx, tz, bmin, bmax);
  std::uint64_t h = HashValue(tx, HashValue(tz, kHashStart));
  auto add = [&](const std::vector<Footprint>& boxes, std::uint8_t kind) {
    for (const Footprint& f : boxes) {
      if (f.bmax.x < bmin[0] || f.bmin.x > bmax[0] || f.bmax.z < bmin[2] || f.bmin.z > bmax[2]) continue;
      h = HashBox(f.box, HashValue(kind, h));
    }
  };
  add(floors, 1);
  add(bakedObstacles, 2);
  return h;
}

std::string NavWorld::Impl::ReadStore(std::span<const std::uint8_t> bytes) {
  stored.assign(static_cast<std::size_t>(tilesX * tilesZ), {});
  Reader r{bytes};
  const auto magic = r.Bytes(sizeof kMagic);
  if (!r.ok || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return "not a stored surface (or another version)";
  const auto checksum = r.Value<std::uint64_t>();
  if (!r.ok || Checksum(bytes.data() + r.at, bytes.size() - r.at) != checksum) return "damaged (checksum)";
  if (r.Value<std::uint64_t>() != GridKey()) return {};  // other settings or bounds: every column bakes
  const auto columns = r.Value<std::uint32_t>();
  for (std::uint32_t c = 0; c < columns && r.ok; ++c) {
    const auto tx = r.Value<std::int32_t>();
    const auto tz = r.Value<std::int32_t>();
    StoredColumn column;
    column.key = r.Value<std::uint64_t>();
    const auto layers = r.Value<std::uint32_t>();
    for (std::uint32_t i = 0; i < layers && r.ok && i <= kMaxLayersPerTile; ++i)
      column.layers.push_back(r.Bytes(r.Value<std::uint32_t>()));
    const auto meshes = r.Value<std::uint32_t>();
    for (std::uint32_t i = 0; i < meshes && r.ok && i <= kMaxLayersPerTile; ++i)
      column.meshes.push_back(r.Bytes(r.Value<std::uint32_t>()));
    if (layers > kMaxLayersPerTile || meshes > kMaxLayersPerTile) return "damaged (too many layers)";
    if (tx < 0 || tz < 0 || tx >= tilesX || tz >= tilesZ) continue;
    column.present = true;
    stored[static_cast<std::size_t>(tz * tilesX + tx)] = std::move(column);
  }
  if (!r.ok) return "damaged (cut short)";
  return {};
}

// Puts a stored column in place; false (nothing added) when its data does not belong there.
bool NavWorld::Impl::LoadColumn(int tx, int tz, const StoredColumn& column, std::string* error) {
  for (const auto& layer : column.layers) {
    if (layer.size() < sizeof(dtTileCacheLayerHeader)) return false;
    dtTileCacheLayerHeader h;
    std::memcpy(&h, layer.data(), sizeof h);
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx != tx || h.ty != tz) return false;
  }
  for (const auto& mesh : column.meshes) {
    if (mesh.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    std::memcpy(&h, mesh.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.x != tx || h.y != tz) return false;
  }
  auto copy = [](std::span<const std::uint8_t> from) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(from.size()), DT_ALLOC_PERM));
    if (data) std::memcpy(data, from.data(), from.size());
    return data;
  };
  for (const auto& layer : column.layers) {
    unsigned char* data = copy(layer);
    if (!data || dtStatusFailed(tileCache->addTile(data, static_cast<int>(layer.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
      dtFree(data);
      *error = fmt::format("stored tile {},{} does not fit the tile cache", tx, tz);
      return false;
    }
  }
  for (const auto& mesh : column.meshes) {
    unsigned char* data = copy(mesh);
    if (!data || dtStatusFailed(navMesh->addTile(data, static_cast<int>(mesh.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      *error = fmt::format("stored tile {},{} does not fit the navigation mesh", tx, tz);
      return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> NavWorld::StoredTiles() const {
  const Impl& s = *impl;
  if (!s.obstacles.empty()) return {};  // the mesh tiles hold later obstacles now
  std::vector<std::uint8_t> body;
  PutValue(body, s.GridKey());
  PutValue(body, static_cast<std::uint32_t>(s.tilesX * s.tilesZ));
  for (int tz = 0; tz < s.tilesZ; ++tz) {
    for (int tx = 0; tx < s.tilesX; ++tx) {
      PutValue(body, static_cast<std::int32_t>(tx));
      PutValue(body, static_cast<std::int32_t>(tz));
      PutValue(body, s.tileKeys[static_cast<std::size_t>(tz * s.tilesX + tx)]);
      // In layer order, as the bake adds them (the mesh's links follow the order of adding).
      dtCompressedTileRef refs[kMaxLayersPerTile];
      const int layers = s.tileCache->getTilesAt(tx, tz, refs, kMaxLayersPerTile);
      std::vector<const dtCompressedTile*> cached;
      for (int i = 0; i < layers; ++i) cached.push_back(s.tileCache->getTileByRef(refs[i]));
      std::sort(cached.begin(), cached.end(), [](auto* a, auto* b) { return a->header->tlayer < b->header->tlayer; });
      PutValue(body, static_cast<std::uint32_t>(cached.size()));
      for (const dtCompressedTile* t : cached) {
        PutValue(body, static_cast<std::uint32_t>(t->dataSize));
        Put(body, t->data, static_cast<std::size_t>(t->dataSize));
      }
      const dtNavMesh& mesh = *s.navMesh;
      const dtMeshTile* tiles[kMaxLayersPerTile];
      const int count = mesh.getTilesAt(tx, tz, tiles, kMaxLayersPerTile);
      std::vector<const dtMeshTile*> built(tiles, tiles + count);
      std::sort(built.begin(), built.end(), [](auto* a, auto* b) { return a->header->layer < b->header->layer; });
      PutValue(body, static_cast<std::uint32_t>(built.size()));
      for (const dtMeshTile* t : built) {
        PutValue(body, static_cast<std::uint32_t>(t->dataSize));
        Put(body, t->data, static_cast<std::size_t>(t->dataSize));
      }
    }
  }
  std::vector<std::uint8_t> out;
  Put(out, kMagic, sizeof kMagic);
  PutValue(out, Checksum(body.data(), body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> ReadStoreFile(const std::filesystem::path& file) {
  // In one go: byte by byte through a stream iterator cost a store as much as loading its tiles.
  std::vector<std::uint8_t> bytes;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return bytes;
  const std::streamoff size = in.tellg();
  if (size <= 0) return bytes;
  bytes.resize(std::size_t(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
  return bytes;
}

}  // namespace eng::nav
