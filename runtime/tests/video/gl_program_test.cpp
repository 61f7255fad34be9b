// Building shader programs: whatever a failed compile or link made is
// deleted, and a linked program leaves no shader behind of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "host/video/gl.h"

namespace recomp {
namespace {

// One fake OpenGL: objects are numbers, the sources "bad" fail to compile and
// a program fails to link while `link_fails` is set.
struct FakeGl {
  gl::GLuint next = 1;
  std::set<gl::GLuint> shaders, programs, bad;
  bool link_fails = false;
};
FakeGl* fake = nullptr;

GlTable fake_table() {
  GlTable t;
  t.glCreateShader = [](gl::GLenum) {
    fake->shaders.insert(fake->next);
    return fake->next++;
  };
  t.glShaderSource = [](gl::GLuint shader, gl::GLsizei, const gl::GLchar* const* text, const gl::GLint* length) {
    if (std::string(*text, static_cast<size_t>(*length)) == "bad") fake->bad.insert(shader);
  };
  t.glCompileShader = [](gl::GLuint) {};
  t.glGetShaderiv = [](gl::GLuint shader, gl::GLenum, gl::GLint* value) { *value = fake->bad.count(shader) ? 0 : 1; };
  t.glGetShaderInfoLog = [](gl::GLuint, gl::GLsizei size, gl::GLsizei* written, gl::GLchar* log) {
    *written = 7;
    std::copy_n("syntax!", 7, log);
  };
  t.glDeleteShader = [](gl::GLuint shader) { fake->shaders.erase(shader); };
  t.glCreateProgram = [] {
    fake->programs.insert(fake->next);
    return fake->next++;
  };
  t.glAttachShader = [](gl::GLuint, gl::GLuint) {};
  t.glBindAttribLocation = [](gl::GLuint, gl::GLuint, const gl::GLchar*) {};
  t.glLinkProgram = [](gl::GLuint) {};
  t.glGetProgramiv = [](gl::GLuint, gl::GLenum, gl::GLint* value) { *value = fake->link_fails ? 0 : 1; };
  t.glGetProgramInfoLog = [](gl::GLuint, gl::GLsizei, gl::GLsizei* written, gl::GLchar* log) {
    *written = 8;
    std::copy_n("no link!", 8, log);
  };
  t.glDeleteProgram = [](gl::GLuint program) { fake->programs.erase(program); };
  return t;
}

TEST(GlProgram, FailuresLeaveNothingBehind) {
  struct Case {
    const char* vertex;
    const char* fragment;
    bool link_fails;
    const char* error;
  };
  for (const Case& c : {Case{"bad", "ok", false, "syntax!"}, Case{"ok", "bad", false, "syntax!"},
                        Case{"ok", "ok", true, "no link!"}}) {
    FakeGl state;
    state.link_fails = c.link_fails;
    fake = &state;
    const GlTable gl = fake_table();
    GlResult<gl::GLuint> result = gl_link_program(gl, c.vertex, c.fragment, {"a_position"});
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.error;
    EXPECT_EQ(std::get<std::string>(result), c.error);
    EXPECT_TRUE(state.shaders.empty()) << c.error;
    EXPECT_TRUE(state.programs.empty()) << c.error;
  }
  fake = nullptr;
}

TEST(GlProgram, ALinkedProgramOwnsItsShaders) {
  FakeGl state;
  fake = &state;
  const GlTable gl = fake_table();
  GlResult<gl::GLuint> result = gl_link_program(gl, "ok", "ok", {});
  ASSERT_TRUE(std::holds_alternative<gl::GLuint>(result));
  EXPECT_EQ(state.programs, std::set<gl::GLuint>{std::get<gl::GLuint>(result)});
  EXPECT_TRUE(state.shaders.empty());
  fake = nullptr;
}

}  // namespace
}  // namespace recomp
