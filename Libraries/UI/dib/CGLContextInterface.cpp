/*
 * Finds the OpenGL side of a drawing context by dynamic_cast; a null context gives null and scale
 * 1.
 */
#include "CGLContextInterface.h"

#include "CDrawContext.h"

CGLContextInterface* asGLContext(CDrawContext* context) { return dynamic_cast<CGLContextInterface*>(context); }

float getContextBackingScale(CDrawContext* context) {
  const CGLContextInterface* gl = asGLContext(context);
  return gl ? gl->getBackingScale() : 1.0f;
}
