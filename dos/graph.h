#pragma once
// The BGI-style graphics surface the game draws its rounds on: an indexed framebuffer opened
// in one of three modes, lines, pixels, a drawing colour and text in two fonts. The drivers
// and fonts are built in, so opening a mode fails only where the machine cannot show one.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Dos;

class Graph {
  public:
    // Driver numbers as InitGraph takes them.
    static constexpr int16_t kDetect = 0;
    static constexpr int16_t kEga = 3;
    static constexpr int16_t kVga = 9;
    static constexpr int16_t kEgaHi = 1;    // 640x350, 16 colours
    static constexpr int16_t kVgaHi = 2;    // 640x480, 16 colours
    static constexpr int16_t kSvga800 = 3;  // 800x600, 256 colours, on the installed driver
    static constexpr int16_t kFirstUserDriver = 10;
    static constexpr int kDefaultFont = 0;
    static constexpr int kSmallFont = 2;

    explicit Graph(Dos& dos);

    // Registers an external driver by name; the same name always gives the same number.
    int16_t InstallUserDriver(std::string_view name);
    // Opens the graphics screen; driver 0 chooses VGA and writes driver and mode back.
    // Fails silently (nothing opens) for an unknown driver or mode, or a machine that
    // cannot show graphics.
    void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
    void CloseGraph();

    void Line(int x1, int y1, int x2, int y2);
    // The colour number at (x, y); off the screen, the mode's highest colour number.
    int GetPixel(int x, int y);
    void SetColor(int color);
    int GetColor() const { return color_; }
    void SetTextStyle(int font, int direction, int size);
    // Text in the current colour with its top-left corner at (x, y).
    void OutTextXY(int x, int y, std::string_view text);

  private:
    // Ends the program when no graphics screen is open.
    void RequireGraphics();
    void PutPixel(int x, int y);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawBitmapText(int x, int y, std::string_view text, int size);

    Dos& dos_;
    bool open_ = false;
    int color_ = 0;
    int font_ = kDefaultFont;
    int textSize_ = 1;
    std::array<std::string, 10> userDrivers_{};
};
