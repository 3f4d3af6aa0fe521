/*
 * Provides plain value types for points, colours, rectangles and boxes, with the arithmetic that
 * scene, input and UI code builds on. Operators return new values and leave their operands alone,
 * and nearly everything is constexpr, so constants can be formed at compile time. Vector2 and
 * Vector3 convert through an explicit constructor and xy(), which drops z.
 */
#pragma once
// Small value types shared by every layer: world units for the scene, pixels
// for the screen (origin bottom left), canvas units for UI.

#include <cmath>

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Compares components exactly, with no tolerance, so results of different float calculations
    // may differ by rounding.
    constexpr bool operator==(const Vector2&) const = default;
    // Enough for comparing distances without the square root: (3, 4) gives 25, where Magnitude
    // gives 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    constexpr Vector2 xy() const { return {x, y}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

// Colour with components 0..1.
struct Color {
    // A default Color is opaque white, unlike the vectors, which start at zero.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBB or 0xRRGGBBAA when `withAlpha`.
    static constexpr Color Hex(unsigned v, bool withAlpha = false) {
        // Both forms end up as RRGGBBAA with full alpha filled in: 0xFF8000 becomes 0xFF8000FF,
        // giving r 1, g 128/255 (about 0.5), b 0 and a 1.
        if (!withAlpha) v = (v << 8) | 0xFF;
        return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
                (v & 0xFF) / 255.0f};
    }
};

// Axis-aligned rectangle: origin is its bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool Contains(Vector2 p) const {
        // All four edges count as inside, so a point on the border shared by two adjoining
        // rectangles is in both; a negative width or height contains nothing.
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// World-space box of a renderer or collider.
struct Bounds {
    Vector3 center;
    // Half sizes keep the box symmetric about its center: center 5 and extent 2 on an axis span 3
    // to 7, a size of 4.
    Vector3 extents;  // half size
    constexpr Vector3 size() const { return extents * 2; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
};

inline constexpr float DEG2RAD = 3.14159265358979323846f / 180.0f;
