tovu_area_tests(bytecode DEPS tovu::bytecode tovu::mir tovu::lang)
