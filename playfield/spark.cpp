// Explosion sparks: burst, move, fade, draw.
#include "playfield/spark.h"

#include <vector>

#include "platform/canvas.h"
#include "platform/random.h"
#include "playfield/game_object.h"
#include "playfield/play_field.h"
#include "state/assets.h"

namespace {

// Freed sparks, reused before the heap is asked again.
struct TFreeSpark {
    TFreeSpark* next;
};
TFreeSpark* freeSparks = nullptr;

}  // namespace

void* TSpark::operator new(std::size_t size) {
    if (size == sizeof(TSpark) && freeSparks != nullptr) {
        void* block = freeSparks;
        freeSparks = freeSparks->next;
        return block;
    }
    return ::operator new(size);
}

void TSpark::operator delete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<TFreeSpark*>(pointer);
    block->next = freeSparks;
    freeSparks = block;
}

void TSpark::Burst(int x, int y) {
    const int red = RandomInt(1, 255);
    const int green = RandomInt(1, 255);
    const int blue = RandomInt(1, 255);
    // Sparks are only seen: nothing in play reads them. With nothing drawn (a replay checked
    // without a window), a burst keeps only what the rules see of it, the numbers it draws
    // from the generator, and no spark is made, moved or drawn.
    if (!CanvasDrawing()) {
        for (int i = 0; i < 2 * sparkCount; ++i) RandomReal(0, 360);
        return;
    }
    for (int i = 0; i < sparkCount; ++i) {
        const double a = RandomReal(0, 360);
        const double b = RandomReal(0, 360);
        TSpark& spark = playField.sparkList.Append(std::make_unique<TSpark>());
        spark.x = static_cast<float>(x);
        spark.y = static_cast<float>(y);
        spark.z = 200;
        spark.dx = static_cast<float>(CosDeg(a) * CosDeg(b) * 0.1);
        spark.dy = static_cast<float>(CosDeg(a) * SinDeg(b) * 0.1);
        spark.dz = static_cast<float>(SinDeg(a) * 0.1);
        spark.red = static_cast<float>(red);
        spark.green = static_cast<float>(green);
        spark.blue = static_cast<float>(blue);
        spark.alpha = 1;
    }
}

void TSpark::Draw() {
    // Unturned, and the nearer the larger: the pose in one call, as ten thousand sparks may
    // be drawn in a frame.
    SetTransform(0, 20 / z, 20 / z);
    SetColor(Trunc(red), Trunc(green), Trunc(blue));
    SetBlend(TBlend::Light);
    SetAlpha(alpha);
    DrawImage(assets.sparkImage, x, y);
}

void TSpark::Update() {
    if (alpha > 0) {
        x += dx * 10;
        y += dy * 10;
        z += dz * 10;
        y += fall;
        fall += 0.02f;
        alpha -= 0.01f;
        Draw();
    } else {
        playField.sparkList.Remove(*this);
    }
}

void TSpark::DrawAll() {
    playField.sparkList.ForEach([](TSpark& spark) { spark.Draw(); });
}

void TSpark::UpdateAll() {
    playField.sparkList.ForEach([](TSpark& spark) { spark.Update(); });
}

void ResetSparks() { playField.sparkList.Clear(); }
