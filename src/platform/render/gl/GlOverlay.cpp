#include "platform/render/gl/GlInternal.h"

#include "platform/core/Log.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>

// The immediate-mode overlay through Dear ImGui. Commands are replayed onto the foreground
// draw list each frame. DejaVu Sans is baked into ImGui's atlas per font size when a size is
// first asked for (between frames, as ImGui requires), so labels stay crisp at any size.

namespace jw {

namespace {
ImU32 rgba(glm::vec4 c) {
    auto b = [](float f) { return unsigned(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}
} // namespace

bool GlRenderer::Impl::initOverlay(std::string* error) {
    IMGUI_CHECKVERSION();
    imguiContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(imguiContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing to remember between runs
    io.LogFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init(gl::kOverlayShaderVersion)) {
        ImGui::DestroyContext(imguiContext);
        imguiContext = nullptr;
        if (error) *error = "overlay: Dear ImGui's OpenGL 3 backend did not start";
        return false;
    }
    imgui = true;
    return true;
}

void GlRenderer::makeOverlayCurrent() {
    if (impl_->imguiContext) ImGui::SetCurrentContext(impl_->imguiContext);
}

void GlRenderer::Impl::shutdownOverlay() {
    if (!imgui) return;
    ImGui::SetCurrentContext(imguiContext);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imguiContext);
    imguiContext = nullptr;
    imgui = false;
    overlayFonts.clear();
}

void GlRenderer::Impl::drawOverlay(const std::vector<OverlayCommand>& cmds, glm::ivec2 size,
                                   const std::function<void()>& before) {
    ImGui::SetCurrentContext(imguiContext);
    ImGuiIO& io = ImGui::GetIO();
    // No overlay, no ImGui frame: starting one asks the X server where the pointer is (0.07 ms
    // of a software-GL frame). What the window's events left for it is dropped.
    if (cmds.empty()) {
        io.ClearInputCharacters();
        io.MouseWheel = io.MouseWheelH = 0;
        return;
    }
    // Fonts for sizes not seen before join the atlas now, outside the ImGui frame.
    bool rebuilt = false;
    auto wanted = [](const OverlayCommand& c) {
        int s = c.style.fontSize > 0 ? c.style.fontSize : Overlay::defaultFontSize;
        return std::clamp(s, 6, 200);
    };
    for (const OverlayCommand& c : cmds) {
        if (c.kind != OverlayCommand::Kind::Label) continue;
        int s = wanted(c);
        if (overlayFonts.count(s)) continue;
        ImFont* f = nullptr;
        if (std::filesystem::exists(Font::defaultPath)) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            static const ImWchar latin[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC, 0};
            f = io.Fonts->AddFontFromFileTTF(Font::defaultPath, float(s), &cfg, latin);
        }
        if (!f) {
            Log::warnOnce("overlay-font", "overlay: DejaVu Sans missing, using ImGui's own font");
            ImFontConfig cfg;
            cfg.SizePixels = float(s);
            f = io.Fonts->AddFontDefault(&cfg);
        }
        overlayFonts[s] = f;
        rebuilt = true;
    }
    if (rebuilt) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    ImGui_ImplOpenGL3_NewFrame();
    if (before) before();
    io.DisplaySize = ImVec2(float(size.x), float(size.y));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    if (io.DeltaTime <= 0) io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    for (const OverlayCommand& c : cmds) {
        ImVec2 a(c.rect.x, c.rect.y), b(c.rect.x + c.rect.w, c.rect.y + c.rect.h);
        if (c.kind == OverlayCommand::Kind::Box) {
            // The default box: dark, see-through, slightly rounded, with a faint rim.
            dl->AddRectFilled(a, b, IM_COL32(20, 24, 32, 150), 4.0f);
            dl->AddRect(a, b, IM_COL32(255, 255, 255, 40), 4.0f);
        } else {
            std::string_view text = Overlay::text(c);
            if (text.empty()) continue;
            int s = wanted(c);
            dl->PushClipRect(a, b, true);
            dl->AddText(overlayFonts[s], float(s), ImVec2(a.x + 2, a.y + 1), rgba(c.style.color),
                        text.data(), text.data() + text.size());
            dl->PopClipRect();
        }
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    stats->drawCalls += ImGui::GetDrawData()->CmdListsCount;
}

} // namespace jw
