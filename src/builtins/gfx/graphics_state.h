// The interpreter's graphics state: the window facility (the one the
// installed devices give, builtins/install.h), the canvas and draw list, the frame
// counters and the pad input of the window and input built-ins.
#pragma once

#include <memory>

#include <optional>

#include "font/font_table.h"
#include "gfx/canvas_shapes.h"
#include "gfx/context.h"
#include "gfx/image.h"
#include "gfx/shape_draw.h"
#include "gfx/svg_record.h"
#include "gfx/gamepad_state.h"
#include "gfx/window_session.h"
#include "platform/window.h"

namespace tovu::runtime {

struct Interpreter;

struct GraphicsState {
    std::unique_ptr<platform::WindowSystem> system;
    std::unique_ptr<gfx::WindowHost> host;
    gfx::GfxContext ctx = gfx::gfx_context_new();
    gfx::FrameState frame;
    gfx::PadInput pads;
    std::unique_ptr<gfx::ShowPhases> phases;  // the context's timing hooks
    gfx::ImageTable images;                   // the image built-ins' handles
    std::optional<gfx::SvgRecording> svg;     // the open SVG recording
    std::optional<gfx::ClipRect> px_clip;     // the pixel-canvas family's clip rectangle
    bool px_theme = false;                    // the pixel-canvas family's colour theme flag
    font::FontTable fonts;                    // the loaded fonts and their fallbacks
    std::vector<gfx::LoadedMesh> meshes;      // the body meshes read by mesh_load
};

// The interpreter's graphics state, built at the first call that needs it.
GraphicsState& graphics(Interpreter& interp);

// The calling thread's gamepad state (built on first use, with the gamepad
// library of the installed devices); nullptr from `existing_gamepads`
// while it has not been built.
gfx::GamepadState& thread_gamepads(Interpreter& interp);
gfx::GamepadState* existing_gamepads();

// For tests: forgets the calling thread's gamepad state (its running rumble
// effects stop). The next use builds it again, on `library` and `clock` when
// given (they then belong to the thread's state; the clock must outlive it),
// else from the installed devices.
void reset_thread_gamepads(std::unique_ptr<platform::GamepadLibrary> library = nullptr,
                           platform::Clock* clock = nullptr);

}  // namespace tovu::runtime
