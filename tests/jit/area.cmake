tovu_area_tests(jit DEPS tovu::jit tovu::mir tovu::lang)
