tovu_area_tests(imp DEPS tovu::imp)
