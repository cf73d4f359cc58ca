tovu_area_tests(mir DEPS tovu::mir)
